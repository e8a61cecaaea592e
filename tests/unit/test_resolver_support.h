#pragma once
// Memory and files for the address tests: buffers that end right before an
// inaccessible page, images with the PE header fields the scanner reads, and
// the one image the process-wide resolver sees; the temporary folder and file
// helpers come with test_files.h.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "test_files.h"

namespace lw_test {

inline std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// `size` bytes whose last byte is the last one before a PROT_NONE page: a
// single read past the end faults.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size) : size_(size) {
    std::size_t page = PageSize();
    dataPages_ = (size + page - 1) / page;
    if (dataPages_ == 0) dataPages_ = 1;
    mappingSize_ = (dataPages_ + 1) * page;
    void* m =
        mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    mapping_ = static_cast<std::uint8_t*>(m);
    if (mprotect(mapping_ + dataPages_ * page, page, PROT_NONE) != 0)
      throw std::runtime_error("mprotect failed");
    data_ = mapping_ + dataPages_ * page - size;
  }
  ~GuardedBuffer() { munmap(mapping_, mappingSize_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  std::uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }
  std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(data_); }

 private:
  std::size_t size_;
  std::size_t dataPages_ = 0;
  std::size_t mappingSize_ = 0;
  std::uint8_t* mapping_ = nullptr;
  std::uint8_t* data_ = nullptr;
};

// Page-aligned, zero-filled memory laid out like a PE image: e_lfanew at
// 0x3C, SizeOfCode at NT headers + 0x1C, SizeOfImage at NT headers + 0x50.
class TestImage {
 public:
  static constexpr std::uint32_t kNtHeaders = 0x80;
  static constexpr std::uint32_t kCodeStart = 0x400;  // where tests put their code

  TestImage(std::uint32_t sizeOfCode, std::uint32_t sizeOfImage) : size_(sizeOfImage) {
    void* m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<std::uint8_t*>(m);
    Put32(0x3C, kNtHeaders);
    std::memcpy(base_ + kNtHeaders, "PE\0\0", 4);
    Put32(kNtHeaders + 0x1C, sizeOfCode);
    Put32(kNtHeaders + 0x50, sizeOfImage);
  }
  ~TestImage() { munmap(base_, size_); }
  TestImage(const TestImage&) = delete;
  TestImage& operator=(const TestImage&) = delete;

  std::uintptr_t base() const { return reinterpret_cast<std::uintptr_t>(base_); }
  std::uint8_t* at(std::size_t offset) { return base_ + offset; }
  std::size_t size() const { return size_; }

  void Put(std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) base_[offset++] = b;
  }
  void Put32(std::size_t offset, std::uint32_t value) { std::memcpy(base_ + offset, &value, 4); }
  void Put64(std::size_t offset, std::uint64_t value) { std::memcpy(base_ + offset, &value, 8); }
  // Wipes the code area (the headers stay).
  void ClearCode() { std::memset(base_ + kCodeStart, 0, size_ - kCodeStart); }

 private:
  std::size_t size_;
  std::uint8_t* base_ = nullptr;
};

// The image LanternwickHost_ImageBase() answers for this test program, made
// on first use and kept to the end: the process-wide resolver takes the base
// once. 1 MiB, of which 768 KiB are code.
TestImage& ProcessImage();

}  // namespace lw_test
