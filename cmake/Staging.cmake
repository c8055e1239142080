# Run by CPack once it has installed a package's files into its staging
# folder, before it packs them: gives every folder there, the staging folder
# itself included, the mode 0755. CPack makes some of them itself, with the
# umask of whoever packages, and the archives would carry that mode. Then
# gives every file and folder the commit's time (SOURCE_DATE_EPOCH, which
# CPackProject.cmake sets): the archives take that time for each of their
# members, but rpmbuild only brings later times down to it, and a file copied
# from the source, such as LICENSE, has the time of its checkout.
file(GLOB_RECURSE paths LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(APPEND paths "${CPACK_TEMPORARY_DIRECTORY}")
foreach(path IN LISTS paths)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${paths}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot give the staged files the commit's time")
  endif()
endif()
