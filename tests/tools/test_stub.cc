#include "tests/tools/test_stub.h"

std::string MinimalStub(const std::string& filler) {
  std::string stub(0x40, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[0x3C] = 0x40;  // the PE header follows the DOS header
  stub += std::string("PE\0\0", 4);
  std::string fileHeader(20, '\0');
  fileHeader[0] = 0x4C;  // i386
  fileHeader[1] = 0x01;
  stub += fileHeader;
  stub += std::string("\x0B\x01", 2);  // PE32 optional header magic
  return stub + filler;
}
