# Run by CPack once it has installed a package's files into its staging
# folder, before it packs them: gives every folder there, the staging folder
# itself included, the mode 0755. CPack makes some of them itself, with the
# umask of whoever packages, and the archives would carry that mode.
file(GLOB_RECURSE dirs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(APPEND dirs "${CPACK_TEMPORARY_DIRECTORY}")
foreach(dir IN LISTS dirs)
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
    file(CHMOD "${dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
