# write_changed(path content): writes content to path only where it differs
# from what path holds, so that what depends on path is not made again.
function(write_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()
