// What the compiler and the C++ library's headers expect of a runtime, for an image without exceptions, threads
// or an exit: static destructors are never run, since the image's data goes with the image.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>

#include "driver/runtime/start.h"

extern "C" {

void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
int atexit(void (*)()) { return 0; }

void __cxa_pure_virtual() { runtime::Fatal("pure virtual function called"); }
void __cxa_deleted_virtual() { runtime::Fatal("deleted virtual function called"); }

void abort() { runtime::Fatal("aborted"); }

}  // extern "C"

namespace {

// Formats the few conversions that the library's messages use: %s, %d, %u, %zu, %x and %%.
class MessageWriter {
 public:
  void Put(char c) {
    if (length_ + 1 < sizeof(text_)) text_[length_++] = c;
    text_[length_] = '\0';
  }
  void Put(const char* text) {
    if (text == nullptr) text = "(null)";
    while (*text != '\0') Put(*text++);
  }
  void Put(uint64_t value, unsigned base) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0);
    while (count > 0) Put(digits[--count]);
  }
  void Format(const char* format, va_list arguments) {
    for (const char* c = format; *c != '\0'; ++c) {
      if (*c != '%') {
        Put(*c);
        continue;
      }
      ++c;
      bool wide = false;
      while (*c == 'z' || *c == 'l') {
        wide = true;
        ++c;
      }
      switch (*c) {
        case 's':
          Put(va_arg(arguments, const char*));
          break;
        case 'd': {
          const int64_t value = wide ? va_arg(arguments, int64_t) : va_arg(arguments, int);
          if (value < 0) Put('-');
          Put(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value), 10);
          break;
        }
        case 'u':
          Put(wide ? va_arg(arguments, uint64_t) : va_arg(arguments, unsigned), 10);
          break;
        case 'x':
          Put(wide ? va_arg(arguments, uint64_t) : va_arg(arguments, unsigned), 16);
          break;
        case '%':
          Put('%');
          break;
        case '\0':
          return;
        default:
          Put('%');
          Put(*c);
          break;
      }
    }
  }
  const char* text() const { return text_; }

 private:
  char text_[256] = {};
  size_t length_ = 0;
};

}  // namespace

namespace std {
inline namespace __1 {

[[noreturn]] void __libcpp_verbose_abort(const char* format, ...) {
  MessageWriter message;
  va_list arguments;
  va_start(arguments, format);
  message.Format(format, arguments);
  va_end(arguments);
  runtime::Fatal(message.text());
}

[[noreturn]] void __throw_bad_alloc() { runtime::Fatal("out of memory"); }

}  // namespace __1
}  // namespace std
