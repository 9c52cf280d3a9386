# Copies the shipped BulletML folders into the run directory's data folder
# without touching anything else there: a modder's own files stay. A list of
# what was copied last time (MANIFEST, outside the data folder so it never
# ships) lets a shipped file deleted from the source tree also leave the run
# directory.
#
# usage: cmake -DSRC=source/data -DDST=run/data -DMANIFEST=file -P copy-patterns.cmake
if(NOT SRC OR NOT DST OR NOT MANIFEST)
  message(FATAL_ERROR "copy-patterns.cmake needs -DSRC=... -DDST=... -DMANIFEST=...")
endif()
set(categories zako middle boss)
set(manifest ${MANIFEST})

set(shipped)
foreach(c ${categories})
  file(MAKE_DIRECTORY ${DST}/${c})
  file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/${c}/*)
  list(APPEND shipped ${files})
endforeach()
list(SORT shipped)

foreach(f ${shipped})
  configure_file(${SRC}/${f} ${DST}/${f} COPYONLY)  # only rewritten when changed
endforeach()

if(EXISTS ${manifest})
  file(STRINGS ${manifest} before)
  foreach(f ${before})
    list(FIND shipped "${f}" kept)
    if(kept EQUAL -1 AND EXISTS ${DST}/${f})
      file(REMOVE ${DST}/${f})
    endif()
  endforeach()
endif()

list(JOIN shipped "\n" text)
file(WRITE ${manifest} "${text}\n")
