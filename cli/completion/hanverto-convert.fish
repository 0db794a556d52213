# fish completion for hanverto-convert: its commands, options and encoding names, which it lists
# itself (--list-commands, --list-options, --list-encodings), so they are always the installed
# program's; file names elsewhere.

# The program being completed, asked for one of its lists.
function __hanverto_convert_list
    set -l program (commandline -opc)[1]
    $program $argv 2>/dev/null
end

# Whether the word before the cursor is one of the options given.
function __hanverto_convert_after
    set -l words (commandline -opc)
    contains -- $words[-1] $argv
end

function __hanverto_convert_first_word
    test (count (commandline -opc)) -eq 1
end

# The values of an option: encoding names (with auto where it is one), tw hk, or nothing.
function __hanverto_convert_values
    switch $argv[1]
        case -f --from --encoding
            echo auto
            __hanverto_convert_list --list-encodings
        case -t --to --codepage --fallback
            __hanverto_convert_list --list-encodings
        case --variant
            printf '%s\n' tw hk
    end
end

# "--from=gb": the values of the option in the word itself, written after its '='.
function __hanverto_convert_values_in_word
    set -l option (string split -m1 = -- (commandline -ct))[1]
    for value in (__hanverto_convert_values $option)
        echo $option=$value
    end
end

function __hanverto_convert_at_value
    __hanverto_convert_after -f --from --encoding -t --to --codepage --fallback --variant --output-dir
end

complete -c hanverto-convert -f -n '__hanverto_convert_first_word; and not string match -q -- "-*" (commandline -ct)' \
    -a '(__hanverto_convert_list --list-commands)'
complete -c hanverto-convert -n 'not __hanverto_convert_at_value; and string match -qr -- "^-[^=]*\$" (commandline -ct)' \
    -a '(__hanverto_convert_list --list-options)'
complete -c hanverto-convert -f -n 'string match -qr -- "^--[a-z-]+=" (commandline -ct)' \
    -a '(__hanverto_convert_values_in_word)'
complete -c hanverto-convert -f -n '__hanverto_convert_at_value; and not __hanverto_convert_after --output-dir' \
    -a '(__hanverto_convert_values (commandline -opc)[-1])'
complete -c hanverto-convert -f -n '__hanverto_convert_after --output-dir' -a '(__fish_complete_directories)'
