# Completes a command line in an interactive zsh on a pseudo-terminal, with
# the completions of folder $1 on its fpath, and prints what the line editor
# draws, escape sequences removed:
#   zsh -f zsh-complete.zsh FOLDER LINE
setopt extendedglob
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1='%% ' fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D;" \
  "unsetopt zle_bracketed_paste 2>/dev/null; print -r -- READY\$((1+1))"
# The shell echoes the command before it prints what it ran.
zpty -r -m shell ignored '*READY2*'
zpty -w -n shell "$2"$'\t'
drawn= piece=
for pause in 0.3 0.3 0.5; do
  sleep $pause
  while zpty -r -t shell piece; do drawn+=$piece; piece=; done
done
zpty -d shell
print -r -- "${drawn//$'\e'\[[0-9;?]#[a-zA-Z]/}"
