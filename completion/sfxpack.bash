# bash completion for sfxpack: commands, each command's options, the values
# of --arch and --codepage, the entry names of extract's ARCHIVE after its
# DIR (a NAME may also hold the wildcards * and ?, matched as Windows matches
# names; quote them), and files elsewhere (installed as
# share/bash-completion/completions/sfxpack).
_sfxpack() {
  local cur prev command word
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  command=""
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in
      build|list|extract|verify|help) command=$word; break ;;
    esac
  done
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "build list extract verify help --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --arch) COMPREPLY=($(compgen -W "x86 x64" -- "$cur")); return ;;
    --codepage) COMPREPLY=($(compgen -W "874 932 936 949 950 1250 1251 1252 1253 1254 1255 1256 1257 1258" -- "$cur")); return ;;
    -j|--jobs) return ;;
  esac
  local options
  case $command in
    build) options="-o --output --stub --arch --any-payload -j --jobs -q --quiet --codepage --help" ;;
    list) options="-q --quiet --codepage --help" ;;
    extract) options="-n --keep-existing -j --jobs -q --quiet --codepage --help" ;;
    verify) options="-j --jobs -q --quiet --codepage --help" ;;
    help) COMPREPLY=($(compgen -W "build list extract verify" -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  if [ "$command" = extract ]; then
    # The operands so far, options and their values left out.
    local operands=() skip="" seen=""
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
      if [ -n "$skip" ]; then skip=""; continue; fi
      if [ -z "$seen" ]; then [ "$word" = extract ] && seen=1; continue; fi
      case $word in
        -j|--jobs|--codepage) skip=1 ;;
        -*) ;;
        *) operands+=("$word") ;;
      esac
    done
    if [ ${#operands[@]} -ge 2 ]; then
      local IFS=$'\n'
      COMPREPLY=($(compgen -W "$(sfxpack list -q "${operands[0]}" 2>/dev/null | cut -f2)" -- "$cur"))
      return
    fi
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _sfxpack sfxpack
