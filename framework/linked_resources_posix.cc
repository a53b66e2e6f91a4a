#include "framework/linked_resources.h"

#include <map>
#include <string>
#include <utility>

namespace {

using ResourceKey = std::pair<std::string, unsigned short>;
using ResourceBytes = std::pair<const void*, size_t>;

std::map<ResourceKey, ResourceBytes>& Registry() {
  static std::map<ResourceKey, ResourceBytes> registry;
  return registry;
}

}  // namespace

void RegisterLinkedResource(const char* type, unsigned short id, const void* data, size_t size) {
  Registry()[{type, id}] = {data, size};
}

bool FindRegisteredResource(const char* type, unsigned short id, const void** pData, size_t* pnSize) {
  auto found = Registry().find({type, id});
  if (found == Registry().end()) return false;
  *pData = found->second.first;
  *pnSize = found->second.second;
  return true;
}
