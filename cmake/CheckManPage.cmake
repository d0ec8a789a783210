# Checks that the man page's SYNOPSIS holds exactly the forms `velto --help` prints under
# "Usage:", so that the page cannot fall behind when a form is added, changed or dropped.
# Run with -DVELTO=<program> -DMAN_PAGE=<velto.1>.
#
# SYNOPSIS lines are read as text: font escapes (\fB, \f(BI, \f[CR]) and \& go, \- and \  become
# "-" and a blank, and .B or .I lines count as their text. Other macros are refused rather than
# guessed at, so a rewrite of the section says so here instead of passing unread.
cmake_minimum_required(VERSION 3.22)

execute_process(COMMAND ${VELTO} --help RESULT_VARIABLE result OUTPUT_VARIABLE help
                ERROR_VARIABLE help_error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "velto --help failed (${result}): ${help_error}")
endif()
string(FIND "${help}" "\nUsage:\n" usage_at)
if(usage_at EQUAL -1)
  message(FATAL_ERROR "velto --help printed no \"Usage:\" section:\n${help}")
endif()
string(SUBSTRING "${help}" ${usage_at} -1 usage)
# The usage block ends at its first blank line; each form starts a line with "  velto" and is
# separated from its description by two or more blanks.
string(FIND "${usage}" "\n\n" usage_end)
if(NOT usage_end EQUAL -1)
  string(SUBSTRING "${usage}" 0 ${usage_end} usage)
endif()
# A description's ";" would split the list of lines; no form holds one.
string(REPLACE ";" "," usage "${usage}")
string(REGEX MATCHALL "\n  velto[^\n]*" usage_lines "${usage}")
set(forms "")
foreach(line IN LISTS usage_lines)
  string(REGEX REPLACE "^\n  " "" form "${line}")
  string(REGEX REPLACE "   *.*$" "" form "${form}")
  list(APPEND forms "${form}")
endforeach()
list(LENGTH forms form_count)
if(form_count EQUAL 0)
  message(FATAL_ERROR "no forms found under \"Usage:\" in velto --help:\n${help}")
endif()

file(READ ${MAN_PAGE} page)
string(FIND "${page}" "\n.SH SYNOPSIS\n" synopsis_at)
if(synopsis_at EQUAL -1)
  message(FATAL_ERROR "${MAN_PAGE} has no .SH SYNOPSIS")
endif()
math(EXPR synopsis_at "${synopsis_at} + 14")
string(SUBSTRING "${page}" ${synopsis_at} -1 synopsis)
string(FIND "${synopsis}" "\n.SH " synopsis_end)
if(NOT synopsis_end EQUAL -1)
  string(SUBSTRING "${synopsis}" 0 ${synopsis_end} synopsis)
endif()
string(REGEX REPLACE "\\\\f(\\[[^]\n]*\\]|\\(..|.)" "" synopsis "${synopsis}")
string(REPLACE "\\&" "" synopsis "${synopsis}")
string(REPLACE "\\-" "-" synopsis "${synopsis}")
string(REPLACE "\\ " " " synopsis "${synopsis}")
# Layout requests carry no words of a form. A removed line takes the line break the next one
# starts with, so requests in a row go one pass at a time.
set(synopsis "\n${synopsis}\n")
set(previous "")
while(NOT synopsis STREQUAL previous)
  set(previous "${synopsis}")
  string(REGEX REPLACE "\n\\.(nf|fi|br|PP|LP|P|ad|na|nh|hy|in|sp)( [^\n]*)?\n" "\n" synopsis
         "${synopsis}")
endwhile()
string(REGEX REPLACE "\n\\.[BI] " "\n" synopsis "${synopsis}")
string(REPLACE "\"" "" synopsis "${synopsis}")
string(REGEX MATCH "\n[.'][^\n]*" other_macro "${synopsis}")
if(other_macro)
  string(STRIP "${other_macro}" other_macro)
  message(FATAL_ERROR "cannot read the SYNOPSIS line \"${other_macro}\" of ${MAN_PAGE}: write "
                      "each form as one text line")
endif()
string(REGEX REPLACE "[ \t]+" " " synopsis "${synopsis}")
string(REGEX REPLACE " ?\n ?" "\n" synopsis "${synopsis}")

set(missing "")
foreach(form IN LISTS forms)
  string(FIND "${synopsis}" "\n${form}\n" found)
  if(found EQUAL -1)
    string(APPEND missing "\n  ${form}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "forms of velto --help missing from the SYNOPSIS of ${MAN_PAGE}:${missing}"
                      "\nThe SYNOPSIS reads:${synopsis}")
endif()

# And the other way: a form the program no longer has must leave the page too.
string(REGEX MATCHALL "[^\n]+" synopsis_lines "${synopsis}")
set(stale "")
foreach(line IN LISTS synopsis_lines)
  if(NOT line IN_LIST forms)
    string(APPEND stale "\n  ${line}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "the SYNOPSIS of ${MAN_PAGE} has forms velto --help does not print:${stale}")
endif()
