#!/usr/bin/env bash
# The shells' completion scripts of hanverto-convert (cli/completion/), run in their shells
# against the program built: bash's through COMP_WORDS/COMP_CWORD and the COMPREPLY it sets,
# fish's through `complete -C`, zsh's with compadd and _files standing in for its completion
# system (which needs a terminal), printing what they are given.
#
#   tests/cli/check-completion.sh PROGRAM_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PROGRAM_DIR" >&2; exit 2; }
export PATH=$1:$PATH
completion=$(cd "$(dirname "$0")/../../cli/completion" && pwd)
command -v hanverto-convert >/dev/null || { echo "no hanverto-convert in $1" >&2; exit 2; }
failures=0

# The cases: the words on the line, the last being the one completed ("" for a new one), then
# what must be offered, in any order; "FILES" stands for the shell's own file names.
cases=(
  "gb2|gb2utf8 gb2big5"
  "|gb2utf8 utf82gb gb2big5 big52gb chs2cht cht2chs transcode detect rename"
  "chs2cht --enc|--encoding"
  "detect --fu|--full"
  "gb2utf8 --qu|--quiet"
  "chs2cht --encoding utf-1|utf-16le utf-16be utf-16"
  "-f gb|gbk gb2312 gb18030"
  "-f au|auto"
  "-f gbk -t au|"
  "transcode --to big5-|big5-hkscs"
  "cht2chs --variant |tw hk"
  "chs2cht --encoding=au|auto"
  "gb2utf8 --codepage=54|54936"
)

same() {  # same words, in any order
  [ "$(tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort)" = "$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort)" ]
}
check() {  # shell, case, expected, got
  if ! same "$3" "$4"; then
    echo "FAIL $1: hanverto-convert $2 offers '$4', expected '$3'" >&2
    failures=$((failures + 1))
  fi
}
# "=" is a word of its own for bash (COMP_WORDBREAKS), and in zsh and fish part of the word.
words_of() { sed 's/=/ = /' <<<"$1"; }

bash_offers() {
  bash -c '
    source "$1/hanverto-convert.bash"
    shift
    read -r -a COMP_WORDS <<<"hanverto-convert $1"
    [[ $1 == *" " || -z $1 ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _hanverto_convert hanverto-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"' _ "$completion" "$1"
}

zsh_offers() {
  zsh -f -c '
    compadd() {
      if [[ $1 == -a ]]; then reply=(${(P)2}) else reply=("$@") fi
      print -r -- ${(M)reply:#${PREFIX}*}
    }
    _files() { print FILES; }
    compset() { PREFIX=${PREFIX#*=}; }
    words=(hanverto-convert ${=2})
    [[ $2 == *" " || -z $2 ]] && words+=("")
    CURRENT=${#words}
    PREFIX=${words[CURRENT]}
    source $1/_hanverto-convert' _ "$completion" "$1"
}

fish_offers() {
  fish -c 'source $argv[1]/hanverto-convert.fish
    complete -C"hanverto-convert $argv[2]" | string split -f1 \t | string replace -r "^--[a-z-]+=" ""' \
    "$completion" "$1" | tr '\n' ' '
}

for c in "${cases[@]}"; do
  line=${c%%|*}
  expected=${c#*|}
  check bash "$line" "$expected" "$(bash_offers "$(words_of "$line")")"
  check zsh "$line" "$expected" "$(zsh_offers "$line")"
  check fish "$line" "$expected" "$(fish_offers "$line")"
done
# After a command, a file: bash leaves it to its own completion (nothing offered), zsh to _files.
check bash "gb2utf8 x" "" "$(bash_offers "gb2utf8 x")"
check zsh "gb2utf8 x" "FILES" "$(zsh_offers "gb2utf8 x")"

[ $failures -eq 0 ] || { echo "$failures completion check(s) failed" >&2; exit 1; }
echo "bash, zsh and fish complete ${#cases[@]} cases each as expected"
