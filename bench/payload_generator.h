// Deterministic payload files for the benchmark. The same kind, size and
// seed always give the same bytes, on every machine, so every run of the
// benchmark measures the same data.
//   text     English-like words and sentences in lines (level 6 keeps about
//            37 % of it)
//   random   incompressible bytes
//   program  an instruction-like mix: functions of x86-64-like instructions,
//            mostly recurring idioms, with prologues, calls, padding,
//            pointer tables and string tables, as a compiled program holds
//            them (level 6 keeps about 38 %; of the real payload programs,
//            40 to 43 %)
#pragma once

#include <cstdint>
#include <string>

enum class PayloadKind { kText, kRandom, kProgram };

// Parses "text", "random" or "program"; false for anything else.
bool ParsePayloadKind(const std::string& name, PayloadKind* pKind);

// Writes `nBytes` bytes of `kind` made from `nSeed` into `path`, through a
// new temporary file renamed into place. Returns false with `pstrError`
// ("PATH: reason") when the file cannot be written.
bool WritePayloadFile(const std::string& path, PayloadKind kind, uint64_t nBytes, uint64_t nSeed,
                      std::string* pstrError);
