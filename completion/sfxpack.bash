# bash completion for sfxpack: commands, each command's options, the values
# of --arch and --codepage, and files elsewhere (installed as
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
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _sfxpack sfxpack
