# bash completion for corvalen-cli: commands, options, encodings and files.

_corvalen_cli() {
    local cur prev words cword split=false
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        # Without bash-completion's helpers: the plain words, "--to=ENC" split by hand.
        cur="${COMP_WORDS[COMP_CWORD]}"
        prev="${COMP_WORDS[COMP_CWORD - 1]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
            prev="${COMP_WORDS[COMP_CWORD - 2]}"
            split=true
        elif [[ $cur == --*=* ]]; then
            prev="${cur%%=*}"
            cur="${cur#*=}"
            split=true
        fi
    fi

    local encodings="ansi utf-8 utf-8-bom utf-16le utf-16be utf-16le-bom utf-16be-bom"
    case $prev in
        --from | --to)
            COMPREPLY=($(compgen -W "$encodings" -- "$cur"))
            return
            ;;
        -o | --output | --po)
            _corvalen_cli_files "$cur"
            return
            ;;
        --skip | --keep | --include)
            return
            ;;
    esac
    $split && return

    # The command comes first; help and version may stand alone.
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "decode encode check grep strings translate -h --help --version" -- "$cur"))
        return
    fi

    local i
    for ((i = 2; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _corvalen_cli_files "$cur"
            return
        fi
    done

    if [[ $cur == -* ]]; then
        local options
        case ${words[1]} in
            check) options="--from --include -v --verbose -h --help --" ;;
            grep)
                options="-i --ignore-case -l --files-with-matches -c --count --column --from
                    --include -v --verbose -h --help --"
                ;;
            decode | encode)
                options="--from --to -o --output -i --in-place --include -v --verbose -h --help
                    --version --"
                ;;
            strings) options="--from --skip --keep --include -o --output -v --verbose -h --help --" ;;
            translate) options="--po --from --include -o --output -i --in-place -h --help --" ;;
            *) options="-h --help --version" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _corvalen_cli_files "$cur"
}

# Files and folders; "-" stands for standard input and output.
_corvalen_cli_files() {
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        local IFS=$'\n'
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$1"))
    fi
}

complete -F _corvalen_cli corvalen-cli
