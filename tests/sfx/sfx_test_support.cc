/*
 * Shared helpers for the archive tests. Off Windows, a namespace-scope constant registers the
 * bytes of tests/sfx/test_stub.bin under BX_SOURCE_DIR as a linked resource, so TestStubBytes
 * finds the stub through Env::Default() on every platform. RecordProgress appends each callback to
 * the ProgressRecorder passed as user data, and Count and Trace then read that list.
 */
#include "tests/sfx/sfx_test_support.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "framework/env.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include "framework/linked_resources.h"
#endif

#if !defined(_WIN32)
namespace {
// Natively the stub is "linked in" by registering the same bytes that the
// Windows build carries as a resource.
const std::string& RegisteredStub() {
  // The function-local static keeps the bytes for the rest of the run, so the pointer handed to
  // RegisterLinkedResource keeps pointing at them.
  static const std::string bytes = [] {
    // Without BX_SOURCE_DIR the path is taken relative to the current directory.
    const char* source = std::getenv("BX_SOURCE_DIR");
    std::string stub = ReadWholeFile(std::string(source != nullptr ? source : ".") + "/tests/sfx/test_stub.bin");
    return stub;
  }();
  return bytes;
}
// The comma operator runs the registration as this constant's initializer, so no call is needed
// elsewhere.
const bool kStubRegistered =
    (RegisterLinkedResource(SFX_STUB_RESOURCE_TYPE, kTestStubId, RegisteredStub().data(), RegisteredStub().size()), true);
}  // namespace
#endif

const std::string& TestStubBytes() {
  static const std::string bytes = [] {
    const void* data = nullptr;
    size_t nSize = 0;
    // A missing resource yields an empty string, and that empty result is cached too.
    if (!Env::Default()->FindLinkedResource(SFX_STUB_RESOURCE_TYPE, kTestStubId, &data, &nSize)) return std::string();
    return std::string(static_cast<const char*>(data), nSize);
  }();
  return bytes;
}

int ProgressRecorder::Count(int code) const {
  int n = 0;
  for (const ProgressEvent& event : m_events) n += event.nCode == code;
  return n;
}

std::vector<std::string> ProgressRecorder::Trace() const {
  std::vector<std::string> trace;
  for (const ProgressEvent& event : m_events) {
    if (event.nCode == SFX_CB_FILE_BEGIN) trace.push_back("B:" + event.strName);
    if (event.nCode == SFX_CB_FILE_DONE) trace.push_back("D:" + event.strName);
    if (event.nCode == SFX_CB_PROGRESS) trace.push_back("P");
  }
  return trace;
}

void RecordProgress(int code, void* data, void* user) {
  // Percent stays -1 for file events, and the name stays empty for progress events.
  ProgressEvent event{code, std::string(), -1};
  if (code == SFX_CB_PROGRESS) {
    // For progress calls data points at an int32_t percent; for every other code it is read as an
    // SfxEntry.
    event.nPercent = *static_cast<int32_t*>(data);
  } else {
    event.strName = static_cast<SfxEntry*>(data)->m_strName.GetString();
  }
  static_cast<ProgressRecorder*>(user)->m_events.push_back(event);
}

std::string PutFile(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir.File(name);
  WriteWholeFile(path, bytes);
  return path;
}

std::string SystemMessage(long error) {
#if defined(_WIN32)
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, n);
#else
  std::string message = std::strerror(static_cast<int>(error));
#endif
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  return message;
}
