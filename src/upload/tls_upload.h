#pragma once
// The HTTPS upload, with a client of its own for each upload.

#include <cstdint>
#include <string>

namespace vbx {

// As postFormDataWithSingleFile, over a fresh HTTPS client that connects
// directly (no proxy) and is dropped after the upload. TLS 1.0 to 1.3 at
// OpenSSL security level 0 (this client only, so old servers are reached),
// server-asked renegotiation accepted, server certificate and host name
// verified. configIni.m_verify 0: the system's roots; otherwise only the
// certificates of m_UploadCAName are trusted and the pair m_UploadCrtName /
// m_UploadPemName is presented, all read before any connection: -5333
// (authority file unreadable or without certificates) or -5332 (pair can't
// be loaded). A failed POST or unreadable answer logs "SSL err:".
int32_t SSL_postFormDataWithSingleFile(int32_t myUploadID, const std::string& filePostURL,
                                       const std::string& filePath, const std::string& zdname,
                                       int32_t remove);

}  // namespace vbx
