// Pictures written and decoded by ImageMagick, the reference that the decoders are held to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A source picture of the given size with smooth gradients and fine detail, so that both flat areas and edges are
// exercised; the same arguments give the same picture.
std::string SourcePicture(int width, int height);

// Runs `convert ARGUMENTS` in a fresh folder of its own and returns that folder; every argument that names a file
// is relative to it. Fails the current test when convert fails.
std::string Convert(const std::string& arguments);

std::vector<uint8_t> ReadFile(const std::string& path);

// The reference decode of `file` (in `folder`) as 3-byte red-green-blue pixels, rows top-down. For JPEG files
// chroma is replicated, not interpolated, as the decoders do.
std::vector<uint8_t> ReferenceRgb(const std::string& folder, const std::string& file);

}  // namespace test
