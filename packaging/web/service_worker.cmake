# Writes PAGE/service-worker.js from TEMPLATE: the page's files named in
# FILES (separated by commas) it keeps, in a cache named by VERSION and a
# digest of their contents.
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(quoted "'./'")
foreach(name ${FILES})
  file(SHA256 ${PAGE}/${name} digest)
  string(APPEND digests "${digest}")
  string(APPEND quoted ", '${name}'")
endforeach()
string(SHA256 contents "${digests}")
string(SUBSTRING "${contents}" 0 12 CONTENTS)
set(CACHE_NAME "orbit-ranger-${VERSION}-${CONTENTS}")
set(FILE_LIST "${quoted}")
configure_file(${TEMPLATE} ${PAGE}/service-worker.js @ONLY)
