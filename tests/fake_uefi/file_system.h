// A volume of in-memory files behind Simple File System and the File protocol: a USB stick for the code under
// test. Names compare without case, as on FAT; every File handle opened must be closed again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "uefi/file_info.h"
#include "uefi/simple_file_system.h"

namespace fake {

class Firmware;

class FileSystem {
 public:
  FileSystem(Firmware& firmware, std::u16string label);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  uefi::SimpleFileSystem* protocol() { return &port_.protocol; }
  uefi::Handle handle() const { return handle_; }

  // Paths are absolute, with '\' between names; missing folders are made.
  void AddFile(std::u16string_view path, std::vector<uint8_t> contents);
  void AddFolder(std::u16string_view path);
  // The contents of a file, or nothing when there is no such file.
  std::optional<std::vector<uint8_t>> Read(std::u16string_view path) const;
  bool Exists(std::u16string_view path) const;

  bool read_only = false;
  uint64_t capacity = 16 * 1024 * 1024;
  // Every Write and Flush from now on fails with this status (kSuccess: none does).
  base::Status write_failure;
  size_t open_count() const { return open_.size(); }

  // For the firmware, which installs the volume.
  void set_handle(uefi::Handle handle) { handle_ = handle; }

  struct Node;
  struct OpenFile;
  struct Port {
    uefi::SimpleFileSystem protocol;
    FileSystem* owner;
  };

  uefi::EfiStatus OpenVolume(uefi::FileProtocol** root);
  uefi::EfiStatus Open(OpenFile& from, uefi::FileProtocol** opened, const char16_t* name, uint64_t mode,
                       uint64_t attributes);
  uefi::EfiStatus Close(OpenFile& file);
  uefi::EfiStatus Delete(OpenFile& file);
  uefi::EfiStatus Read(OpenFile& file, uint64_t* size, void* buffer);
  uefi::EfiStatus Write(OpenFile& file, uint64_t* size, const void* buffer);
  uefi::EfiStatus GetPosition(OpenFile& file, uint64_t* position);
  uefi::EfiStatus SetPosition(OpenFile& file, uint64_t position);
  uefi::EfiStatus GetInfo(OpenFile& file, const uefi::Guid* type, uint64_t* size, void* buffer);
  uefi::EfiStatus SetInfo(OpenFile& file, const uefi::Guid* type, uint64_t size, const void* buffer);
  uefi::EfiStatus Flush(OpenFile& file);

 private:
  Node* Walk(std::u16string_view path, bool make_folders);
  const Node* Walk(std::u16string_view path) const;
  uefi::FileProtocol* NewHandle(Node* node, uint64_t mode);
  uint64_t Used() const;

  Firmware& firmware_;
  Port port_;
  uefi::Handle handle_ = nullptr;
  std::u16string label_;
  std::unique_ptr<Node> root_;
  std::vector<std::unique_ptr<OpenFile>> open_;
};

// PciRoot(0)/Pci(0x1D,0x0)/USB(port,0): where a stick appears on the reference board.
// PciRoot(0)/Pci(device, function) followed by the given nodes and an end node.
std::vector<uint8_t> PciDevicePath(uint8_t device, uint8_t function, std::vector<uint8_t> nodes = {});
std::vector<uint8_t> UsbStickPath(uint8_t port);

}  // namespace fake
