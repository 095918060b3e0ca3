# bash completion for dossier-cli.                                         -*- shell-script -*-
# The candidates come from the program itself (`dossier-cli --complete INDEX WORD...`): its
# subcommands and their options, the suite's group names, the projects of the group already
# typed, the section types. Its first line says what follows: "words" (the candidates, one a
# line), "files", "folders" or "none".

# A typed word as the program will receive it: quotes and backslashes taken off, nothing expanded.
_dossier_cli_dequote()
{
    local in=$1 out= c q= k
    for ((k = 0; k < ${#in}; k++)); do
        c=${in:k:1}
        if [[ $q == "'" ]]; then
            if [[ $c == "'" ]]; then q=; else out+=$c; fi
        elif [[ $c == '\' ]]; then
            ((k++))
            out+=${in:k:1}
        elif [[ $c == '"' ]]; then
            if [[ $q == '"' ]]; then q=; else q='"'; fi
        elif [[ $c == "'" && -z $q ]]; then
            q="'"
        else
            out+=$c
        fi
    done
    printf '%s' "$out"
}

_dossier_cli()
{
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null; then
        _get_comp_words_by_ref -n =: cur words cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local plain=() word
    for word in "${words[@]}"; do
        plain+=("$(_dossier_cli_dequote "$word")")
    done
    local answer
    answer=$("${plain[0]}" --complete "$cword" "${plain[@]}" 2>/dev/null) || return
    local kind=${answer%%$'\n'*}
    COMPREPLY=()
    case $kind in
    words)
        [[ $answer == *$'\n'* ]] || return
        mapfile -t COMPREPLY <<<"${answer#*$'\n'}"
        # Names with blanks or quotes are quoted as file names are.
        compopt -o filenames 2>/dev/null
        ;;
    files)
        compopt -o default 2>/dev/null
        ;;
    folders)
        compopt -o dirnames 2>/dev/null
        ;;
    esac
}
complete -F _dossier_cli dossier-cli
