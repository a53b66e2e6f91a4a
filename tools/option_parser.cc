#include "tools/option_parser.h"

namespace {

// The key an option's value is kept under: its long name, else its letter.
std::string KeyOf(const OptionSpec& spec) {
  return spec.longName != nullptr ? std::string(spec.longName) : std::string(1, spec.cShort);
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char letter) {
  for (const OptionSpec& spec : specs) {
    if (spec.cShort == letter) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindLong(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs) {
    if (spec.longName != nullptr && name == spec.longName) return &spec;
  }
  return nullptr;
}

}  // namespace

CString ParsedCommandLine::Get(const std::string& name, const CString& fallback) const {
  auto found = values.find(name);
  return found == values.end() ? fallback : found->second;
}

CString ParseCommandLine(const std::vector<CString>& args, const std::vector<OptionSpec>& specs,
                         ParsedCommandLine* pParsed) {
  bool bOptionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg(args[i].GetString(), static_cast<size_t>(args[i].GetLength()));
    if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
      pParsed->operands.push_back(args[i]);
      continue;
    }
    if (arg == "--") {
      bOptionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      pParsed->bHelp = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short options: flags may be grouped ("-qn"); one that takes a value
      // takes the rest of the word, or else the next word.
      for (size_t k = 1; k < arg.size(); ++k) {
        std::string shown = std::string("-") + arg[k];
        const OptionSpec* spec = FindShort(specs, arg[k]);
        if (spec == nullptr) return CString(("unknown option " + shown).c_str());
        if (!spec->bTakesValue) {
          pParsed->values[KeyOf(*spec)] = CString();
        } else if (k + 1 < arg.size()) {
          pParsed->values[KeyOf(*spec)] = CString(arg.substr(k + 1));
          break;
        } else if (i + 1 < args.size()) {
          pParsed->values[KeyOf(*spec)] = args[++i];
        } else {
          return CString(("option " + shown + " needs a value").c_str());
        }
      }
      continue;
    }
    size_t equals = arg.find('=');
    std::string shown = arg.substr(0, equals);
    const OptionSpec* spec = FindLong(specs, shown.substr(2));
    if (spec == nullptr) return CString(("unknown option " + shown).c_str());
    if (!spec->bTakesValue) {
      if (equals != std::string::npos) return CString(("option " + shown + " takes no value").c_str());
      pParsed->values[KeyOf(*spec)] = CString();
    } else if (equals != std::string::npos) {
      pParsed->values[KeyOf(*spec)] = CString(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      pParsed->values[KeyOf(*spec)] = args[++i];
    } else {
      return CString(("option " + shown + " needs a value").c_str());
    }
  }
  return CString();
}
