# Run at install time: installs the menu entries with their Exec= and
# TryExec= naming the program by its full path under the prefix being
# installed to, so that an entry starts the installed program whatever the
# session's PATH holds (~/.local/bin is on it only from the next login).
# Set before including it:
#   WHIRL_ENTRY  the entry's source
#   WHIRL_ENTRY_NAME  its installed name
#   WHIRL_ENTRY_DESTINATION  its folder under the prefix
#   WHIRL_ENTRY_PROGRAMS  the programs' folder under the prefix (bin, games)
#   WHIRL_ENTRY_WORK  a folder for the entry as written (a folder of its
#     own in it for each install, which may run beside another)
set(programs "${CMAKE_INSTALL_PREFIX}/${WHIRL_ENTRY_PROGRAMS}")
if(programs MATCHES "[\t\r\n]")
  message(FATAL_ERROR "menu entries: the programs' folder \"${programs}\" holds a tab or a line end")
endif()
# An argument of Exec= as desktop launchers read it: quoted
# when it holds anything but plain characters, with \ " ` $ escaped inside
# the quotes and every backslash doubled again as a string value's; and %
# doubled, which would be a field code.
string(REPLACE "%" "%%" exec_dir "${programs}")
if(NOT programs MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REPLACE "\\" "\\\\\\\\" exec_dir "${exec_dir}")
  string(REPLACE "\"" "\\\\\"" exec_dir "${exec_dir}")
  string(REPLACE "`" "\\\\`" exec_dir "${exec_dir}")
  string(REPLACE "$" "\\\\$" exec_dir "${exec_dir}")
  set(exec_open "\"")
else()
  set(exec_open "")
endif()
# TryExec= is a plain string value: only its backslashes are escaped.
string(REPLACE "\\" "\\\\" try_dir "${programs}")

file(READ "${WHIRL_ENTRY}" text)
string(REGEX REPLACE "(TryExec=)(whirl1b?)\n" "\\1@TRY@\\2\n" text "${text}")
string(REGEX REPLACE "(Exec=([^\n]* )?)(whirl1b?)\n" "\\1@EXEC@\\3@END@\n" text "${text}")
string(REGEX MATCHALL "Exec=" lines "${text}")
string(REGEX MATCHALL "@(TRY|EXEC)@" named "${text}")
list(LENGTH lines line_count)
list(LENGTH named named_count)
if(NOT line_count EQUAL named_count)
  message(FATAL_ERROR "menu entries: ${WHIRL_ENTRY} has an Exec= or TryExec= that names no program of the package")
endif()
string(REPLACE "@TRY@" "${try_dir}/" text "${text}")
string(REPLACE "@EXEC@" "${exec_open}${exec_dir}/" text "${text}")
string(REPLACE "@END@" "${exec_open}" text "${text}")
string(RANDOM LENGTH 16 run)
set(work "${WHIRL_ENTRY_WORK}/${run}")
file(WRITE "${work}/${WHIRL_ENTRY_NAME}" "${text}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${WHIRL_ENTRY_DESTINATION}" TYPE FILE
     FILES "${work}/${WHIRL_ENTRY_NAME}")
file(REMOVE_RECURSE "${work}")
