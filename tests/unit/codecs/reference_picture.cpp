/*
 * Builds ImageMagick command lines and runs them through the shell, so that decoder output can be
 * compared with what convert produces. Convert gives each call a new folder, and ReferenceRgb goes
 * through it to turn a picture into raw bytes, which ReadFile then loads.
 */
#include "tests/unit/codecs/reference_picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace test {

std::string SourcePicture(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  return "-size " + size + " gradient:'#2050e0'-'#f0c020' \\( -size " + size +
         " pattern:checkerboard -blur 0x1 \\) -compose multiply -composite -fill '#c01010' -draw 'circle " +
         std::to_string(width / 2) + "," + std::to_string(height / 2) + " " + std::to_string(width / 2) + "," +
         std::to_string(height / 5) + "'";
}

std::string Convert(const std::string& arguments) {
  static int counter = 0;
  // The process id keeps parallel test processes apart, and the counter keeps calls within one
  // process apart.
  const std::string folder =
      testing::TempDir() + "codecs_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  const std::string command = "mkdir -p '" + folder + "' && cd '" + folder + "' && convert " + arguments;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return folder;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReferenceRgb(const std::string& folder, const std::string& file) {
  // Both paths carry `folder` because Convert runs in another, new folder; the raw file lands
  // beside its input.
  Convert("-define jpeg:fancy-upsampling=off '" + folder + "/" + file + "' -depth 8 '" + folder + "/reference.rgb'");
  return ReadFile(folder + "/reference.rgb");
}

}  // namespace test
