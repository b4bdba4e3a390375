# bash completion for dovi-cli                             -*- shell-script -*-
# Options and their fixed values; files for --compare, --aliases and the
# operands.
# The completion test checks that the options here are those of --help.

_dovi_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
        --set)
            # KEY=VALUE: the keys, then any integer.
            [[ $cur == *=* ]] && return
            COMPREPLY=($(compgen -S = -W 'OutLast1 OutLast2 OutTimes1 OutTimes2
                OutBytes1 OutBytes2 OutBytes3 OutLines1 OutLines2 OutLines3 OutPer
                Sorttype HP_colon HP_T_H' -- "$cur"))
            compopt -o nospace
            return
            ;;
        --sort)
            COMPREPLY=($(compgen -W 'messages bytes lines' -- "$cur"))
            return
            ;;
        --hp-order)
            COMPREPLY=($(compgen -W 'title-handle handle-title' -- "$cur"))
            return
            ;;
        --compare | --aliases)
            _filedir
            return
            ;;
        --exclude | --max-posters | --title | --since | --until)
            return
            ;;
        --by)
            COMPREPLY=($(compgen -W 'day week month' -- "$cur"))
            return
            ;;
        --lang)
            COMPREPLY=($(compgen -W 'ja en' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'text csv tsv json html' -- "$cur"))
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W 'cp932 utf-8 euc-jp auto' -- "$cur"))
            return
            ;;
        --output-encoding)
            COMPREPLY=($(compgen -W 'cp932 utf-8' -- "$cur"))
            return
            ;;
        --help | -h | --version)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--set --sort --hp-order --compare --aliases
            --exclude --max-posters --format --no-bom --title --lang --since --until --by
            --summary --strict --encoding --output-encoding --help --version' -- "$cur"))
        return
    fi

    _filedir
} &&
    complete -F _dovi_cli dovi-cli

# ex: filetype=sh
