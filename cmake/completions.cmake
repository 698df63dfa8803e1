# Shell completions for bash, zsh and fish, made from one table of a
# program's options (completions/<program>.options; completions/README.md
# says how it reads). Each shell's file is written at configure time into
# <destination>/bash/<program>, <destination>/zsh/_<program> and
# <destination>/fish/<program>.fish; none of them completes a file name,
# since no program takes one.

# The table's options: for each, in `${prefix}_names` the option's index, and
# `${prefix}_<index>_spellings`, `_takes` and `_does` its fields; in
# `${prefix}_operations` the spellings of the operations.
function(rak_read_option_table table prefix)
  file(STRINGS ${table} lines REGEX "^[^#]")
  set(index 0)
  set(names)
  set(operations)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^\t]+)\t([^\t]+)\t([^\t]+)$")
      message(FATAL_ERROR "${table}: not three fields separated by tabs: ${line}")
    endif()
    set(spellings "${CMAKE_MATCH_1}")
    set(takes "${CMAKE_MATCH_2}")
    set(does "${CMAKE_MATCH_3}")
    if(does MATCHES "['\"\\[\\]\\\\]")
      message(FATAL_ERROR "${table}: quotes, brackets or backslashes in: ${does}")
    endif()
    if(NOT takes MATCHES "^(-|folder|words:.+|operation|end)$")
      message(FATAL_ERROR "${table}: what does ${spellings} take? ${takes}")
    endif()
    string(REPLACE " " ";" spellings "${spellings}")
    if(takes STREQUAL "operation")
      list(APPEND operations ${spellings})
    endif()
    set(${prefix}_${index}_spellings "${spellings}" PARENT_SCOPE)
    set(${prefix}_${index}_takes "${takes}" PARENT_SCOPE)
    set(${prefix}_${index}_does "${does}" PARENT_SCOPE)
    list(APPEND names ${index})
    math(EXPR index "${index} + 1")
  endforeach()
  set(${prefix}_names "${names}" PARENT_SCOPE)
  set(${prefix}_operations "${operations}" PARENT_SCOPE)
endfunction()

# bash: options after a dash, the value an option takes after it, nothing
# after "--" and no second operation.
function(rak_bash_completion program table output)
  rak_read_option_table(${table} option)
  set(operations ${option_operations})
  set(all)
  set(value_cases)
  foreach(index IN LISTS option_names)
    set(spellings ${option_${index}_spellings})
    set(takes "${option_${index}_takes}")
    list(JOIN spellings "|" pattern)
    if(NOT takes STREQUAL "operation")
      list(APPEND all ${spellings})
    endif()
    if(takes STREQUAL "folder")
      string(APPEND value_cases "    ${pattern}) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n")
    elseif(takes MATCHES "^words:(.*)$")
      string(APPEND value_cases "    ${pattern}) COMPREPLY=($(compgen -W '${CMAKE_MATCH_1}' -- \"$cur\")); return ;;\n")
    endif()
  endforeach()
  list(JOIN all " " all)
  # The operations are offered until one is given.
  set(operation_check "")
  set(operation_words "")
  set(offered_operations "")
  if(operations)
    list(JOIN operations "|" operation_pattern)
    list(JOIN operations " " operation_words)
    set(operation_check "      ${operation_pattern}) operations= ;;\n")
    set(offered_operations " $operations")
  endif()
  set(function _${program})
  string(REPLACE "-" "_" function "${function}")
  file(WRITE ${output} "\
# bash completion of ${program}, made from completions/${program}.options.
${function}() {
  local cur=\${COMP_WORDS[COMP_CWORD]} prev=\${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  case $prev in
${value_cases}  esac
  local operations='${operation_words}' word
  for word in \"\${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do
    case $word in
      --) return ;;
${operation_check}    esac
  done
  [[ $cur == -* ]] && COMPREPLY=($(compgen -W '${all}'\"${offered_operations}\" -- \"$cur\"))
}
complete -F ${function} ${program}
")
endfunction()

# zsh: one _arguments entry an option; the operations exclude one another.
function(rak_zsh_completion program table output)
  rak_read_option_table(${table} option)
  list(JOIN option_operations " " operations)
  set(entries)
  foreach(index IN LISTS option_names)
    set(spellings ${option_${index}_spellings})
    set(takes "${option_${index}_takes}")
    set(does "${option_${index}_does}")
    list(JOIN spellings " " together)
    list(LENGTH spellings count)
    if(takes STREQUAL "end")
      set(exclusions "(-)")
    elseif(takes STREQUAL "operation")
      set(exclusions "(${operations})")
    elseif(count GREATER 1)
      set(exclusions "(${together})")
    else()
      set(exclusions "")
    endif()
    if(takes STREQUAL "folder")
      set(value ":folder:_files -/")
    elseif(takes MATCHES "^words:(.*)$")
      set(value ":value:(${CMAKE_MATCH_1})")
    else()
      set(value "")
    endif()
    if(count GREATER 1)
      list(JOIN spellings "," braced)
      list(APPEND entries "'${exclusions}'{${braced}}'[${does}]${value}'")
    else()
      list(APPEND entries "'${exclusions}${together}[${does}]${value}'")
    endif()
  endforeach()
  # Every other word is an operand, which nothing completes.
  list(APPEND entries "'*:operand: '")
  list(JOIN entries " \\\n  " entries)
  file(WRITE ${output} "\
#compdef ${program}
# zsh completion of ${program}, made from completions/${program}.options.
_arguments -s -S \\
  ${entries}
")
endfunction()

# fish: no file names; the operations only while none is given.
function(rak_fish_completion program table output)
  rak_read_option_table(${table} option)
  list(JOIN option_operations " " operations)
  string(REGEX REPLACE "(^| )--" "\\1-l " operations "${operations}")
  set(lines "complete -c ${program} -f\n")
  foreach(index IN LISTS option_names)
    set(takes "${option_${index}_takes}")
    # fish ends the options at "--" itself.
    if(takes STREQUAL "end")
      continue()
    endif()
    set(line "complete -c ${program}")
    foreach(spelling IN LISTS option_${index}_spellings)
      if(spelling MATCHES "^--(.+)$")
        string(APPEND line " -l ${CMAKE_MATCH_1}")
      elseif(spelling MATCHES "^-(.)$")
        string(APPEND line " -s ${CMAKE_MATCH_1}")
      else()
        message(FATAL_ERROR "${table}: fish has no spelling like ${spelling}")
      endif()
    endforeach()
    if(takes STREQUAL "folder")
      string(APPEND line " -x -a '(__fish_complete_directories)'")
    elseif(takes MATCHES "^words:(.*)$")
      string(APPEND line " -x -a '${CMAKE_MATCH_1}'")
    elseif(takes STREQUAL "operation")
      string(APPEND line " -n 'not __fish_seen_argument ${operations}'")
    endif()
    string(APPEND lines "${line} -d '${option_${index}_does}'\n")
  endforeach()
  file(WRITE ${output} "\
# fish completion of ${program}, made from completions/${program}.options.
${lines}")
endfunction()

function(rak_shell_completions program table destination)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  rak_bash_completion(${program} ${table} ${destination}/bash/${program})
  rak_zsh_completion(${program} ${table} ${destination}/zsh/_${program})
  rak_fish_completion(${program} ${table} ${destination}/fish/${program}.fish)
endfunction()
