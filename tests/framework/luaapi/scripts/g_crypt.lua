-- g_crypt: digests in hexadecimal and the RSA key size.

local md5 = 'd41d8cd98f00b204e9800998ecf8427e'
assert(g_crypt.md5Encode('', true) == md5:upper())
assert(g_crypt.md5Encode('', false) == md5)
assert(g_crypt.md5Encode('') == md5)
assert(g_crypt.sha1Encode('abc') == 'a9993e364706816aba3e25717850c26c9cd0d89d')
assert(g_crypt.sha256Encode('abc', true) == 'BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD')
assert(g_crypt.sha512Encode('') == 'cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce'
  .. '47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e')
-- Bytes, not text: a zero byte counts.
assert(g_crypt.md5Encode('a\0b') ~= g_crypt.md5Encode('a'))
local size = g_crypt.rsaGetSize()
assert(type(size) == 'number' and size >= 0)
