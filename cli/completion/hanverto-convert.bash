# bash completion for hanverto-convert: its commands, options and encoding names, which it lists
# itself (--list-commands, --list-options, --list-encodings), so they are always the installed
# program's. File names are left to bash's own completion (complete -o default).

_hanverto_convert() {
  local program=${1:-hanverto-convert}
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits "--from=gbk" at '=': complete the value of the option before it.
  if [[ $cur == "=" ]]; then
    cur=""
  elif [[ $prev == "=" && COMP_CWORD -gt 1 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()
  local IFS=$'\n'
  case $prev in
    -f | --from | --encoding)
      COMPREPLY=($(compgen -W "auto"$'\n'"$("$program" --list-encodings 2>/dev/null)" -- "$cur"))
      return 0
      ;;
    -t | --to | --codepage | --fallback)
      COMPREPLY=($(compgen -W "$("$program" --list-encodings 2>/dev/null)" -- "$cur"))
      return 0
      ;;
    --variant)
      COMPREPLY=($(compgen -W $'tw\nhk' -- "$cur"))
      return 0
      ;;
    -o | --output | --include | --exclude)
      return 0 # a file name or a pattern: bash's own completion
      ;;
    --output-dir)
      COMPREPLY=($(compgen -d -- "$cur"))
      return 0
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$("$program" --list-options 2>/dev/null)" -- "$cur"))
  elif ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$("$program" --list-commands 2>/dev/null)" -- "$cur"))
  fi
  return 0
}
complete -o bashdefault -o default -F _hanverto_convert hanverto-convert
