# cmake -DIN=<file> -DOUT=<file> -P pad_seed.cmake: a copy of IN padded with
# blanks to a multiple of 8 bytes, so that the QIVOHZ.DAT fuzzer's
# combination search (taken for such sizes) runs from a seed.
file(SIZE ${IN} size)
math(EXPR pad "(8 - ${size} % 8) % 8")
configure_file(${IN} ${OUT} COPYONLY)
string(REPEAT " " ${pad} blanks)
file(APPEND ${OUT} "${blanks}")
