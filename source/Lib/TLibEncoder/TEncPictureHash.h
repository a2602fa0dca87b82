// Decoded picture hashes over the reconstruction, plane by plane (Y, Cb, Cr): MD5 (16 bytes per
// plane), CRC (2) and checksum (4), as the decoded picture hash SEI defines them.
#pragma once

#include "TLibCommon/TComPicYuv.h"

#include <string>
#include <vector>

class MD5;

// Each returns the digest bytes per plane; the digest is emptied first.
int computePictureMD5(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[NUM_CHANNEL_TYPES]);
int computePictureCRC(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[NUM_CHANNEL_TYPES]);
int computePictureChecksum(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[NUM_CHANNEL_TYPES]);
// Lower-case hexadecimal, one comma between planes.
std::string digestToHexString(const std::vector<uint8_t>& digest, int bytesPerPlane);

int computePlaneCRC(int bitDepth, const Sample* plane, int width, int height, int stride, std::vector<uint8_t>& digest);
int computePlaneChecksum(int bitDepth, const Sample* plane, int width, int height, int stride,
                         std::vector<uint8_t>& digest);
// Samples of at most 8 bits are fed as one byte, deeper ones as two (low byte first).
void feedPlaneToMD5Bytes(MD5& md5, const Sample* plane, int width, int height, int stride);
void feedPlaneToMD5Words(MD5& md5, const Sample* plane, int width, int height, int stride);
void feedBlockToMD5Bytes(MD5& md5, const Sample* samples, int count);
void feedBlockToMD5Words(MD5& md5, const Sample* samples, int count);
