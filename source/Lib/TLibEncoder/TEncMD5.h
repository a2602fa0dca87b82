// One MD5 computation (RFC 1321) through the system's MD5 library.
#pragma once

#include <md5.h>

#include <cstddef>
#include <cstdint>

class MD5
{
public:
  MD5() { MD5Init(&m_context); }
  void update(const uint8_t* bytes, size_t length) { MD5Update(&m_context, bytes, length); }
  void finalize(uint8_t digest[MD5_DIGEST_LENGTH]) { MD5Final(digest, &m_context); }

private:
  MD5_CTX m_context;
};
