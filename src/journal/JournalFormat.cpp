/*
 * Encodes journal records into memory and decodes them from a descriptor, with the same checksum
 * in both directions. On the way out RecordBuffer takes begin, the puts and end in that order, and
 * closedSize grows only in end, so an unfinished record is not offered for writing. On the way in
 * RecordReader checks size and checksum before it hands out a record, and PayloadReader splits the
 * payload into fields. Failures stick: a RecordBuffer stays broken until reset, a RecordReader for
 * good.
 */
#include "journal/JournalFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace journal {

namespace {

constexpr std::size_t kKeptCapacity = 64 * 1024;

// entries[0] holds the raw CRC of each single byte, and entries[k] that of the byte followed by k
// zero bytes, which lets crc32c combine eight lookups for eight bytes.
struct CrcTable {
  uint32_t entries[8][256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      // The subtraction turns the low bit into a mask of all ones or none, so the polynomial is
      // folded in without a branch. For i = 128, seven shifts leave 1 and the eighth gives
      // 0x82F63B78.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
      entries[0][i] = crc;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (int k = 1; k < 8; ++k)
        entries[k][i] = (entries[k - 1][i] >> 8) ^ entries[0][entries[k - 1][i] & 0xFF];
    }
  }
};

const CrcTable& crcTable() {
  static const CrcTable table;
  return table;
}

void store32(char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
}

uint32_t load32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint64_t load64(const unsigned char* at) { return load32(at) | static_cast<uint64_t>(load32(at + 4)) << 32; }

}  // namespace

// Eight bytes a step (slicing by eight): a journal's records are small, but
// a compaction writes the whole text through it.
uint32_t crc32c(uint32_t crc, const void* bytes, std::size_t count) {
  const CrcTable& table = crcTable();
  const auto* at = static_cast<const unsigned char*>(bytes);
  // Inverting on entry undoes the inversion of an earlier result, so a sum can go on over several
  // calls.
  crc = ~crc;
  for (; count >= 8; count -= 8, at += 8) {
    // The running CRC touches only the first four bytes. The first byte has seven behind it in
    // this step and so uses entries[7], the last uses entries[0].
    uint32_t low = load32(at) ^ crc;
    uint32_t high = load32(at + 4);
    crc = table.entries[7][low & 0xFF] ^ table.entries[6][(low >> 8) & 0xFF] ^
          table.entries[5][(low >> 16) & 0xFF] ^ table.entries[4][low >> 24] ^ table.entries[3][high & 0xFF] ^
          table.entries[2][(high >> 8) & 0xFF] ^ table.entries[1][(high >> 16) & 0xFF] ^
          table.entries[0][high >> 24];
  }
  for (; count > 0; --count, ++at) crc = (crc >> 8) ^ table.entries[0][(crc ^ *at) & 0xFF];
  return ~crc;
}

RecordBuffer::~RecordBuffer() { std::free(bytes); }

bool RecordBuffer::reserve(std::size_t more) {
  if (broken) return false;
  if (capacity - used >= more) return true;
  // With 4096 bytes of which 4000 are used, 200 more do not fit in the 96 left, so the size
  // doubles to 8192.
  std::size_t grown = capacity == 0 ? 4096 : capacity;
  while (grown - used < more) grown *= 2;
  void* fresh = std::realloc(bytes, grown);
  // A failed realloc leaves the old block in place, so the records closed before can still be read
  // through data.
  if (fresh == nullptr) {
    broken = true;
    return false;
  }
  bytes = static_cast<char*>(fresh);
  capacity = grown;
  return true;
}

void RecordBuffer::begin(RecordType type, uint64_t step) {
  open = used;
  if (!reserve(kRecordHeadSize)) return;
  // Checksum and size stay zero until end knows them; the step goes to bytes 8 to 15 and the type
  // to byte 16.
  std::memset(bytes + used, 0, 8);
  for (int i = 0; i < 8; ++i) bytes[used + 8 + i] = static_cast<char>(step >> (8 * i));
  bytes[used + 16] = static_cast<char>(type);
  used += kRecordHeadSize;
}

void RecordBuffer::put(const void* data, std::size_t count) {
  if (!reserve(count)) return;
  if (count > 0) std::memcpy(bytes + used, data, count);
  used += count;
}

void RecordBuffer::put8(uint8_t value) { put(&value, 1); }

void RecordBuffer::put32(uint32_t value) {
  char field[4];
  store32(field, value);
  put(field, sizeof field);
}

void RecordBuffer::put64(uint64_t value) {
  put32(static_cast<uint32_t>(value));
  put32(static_cast<uint32_t>(value >> 32));
}

void RecordBuffer::end() {
  if (broken) {
    // Drops the half-built record, so the buffer ends after the last closed one. Later records are
    // dropped the same way until reset.
    used = closed;
    return;
  }
  std::size_t payload = used - open - kRecordHeadSize;
  store32(bytes + open + 4, static_cast<uint32_t>(payload));
  // The checksum covers the size field, so the size must be stored first.
  store32(bytes + open, crc32c(0, bytes + open + 4, used - open - 4));
  closed = used;
}

// The order and widths of the fields must match what decodeHeader reads.
void RecordBuffer::addHeader(const Header& header) {
  begin(RecordType::kHeader, 0);
  put32(kFormatVersion);
  put8(static_cast<uint8_t>(header.origin));
  put8(header.baseIncluded ? 1 : 0);
  put8(static_cast<uint8_t>(header.charSet));
  put8(static_cast<uint8_t>(header.lineEnd));
  put64(header.device);
  put64(header.inode);
  put64(static_cast<uint64_t>(header.size));
  put64(static_cast<uint64_t>(header.seconds));
  put32(static_cast<uint32_t>(header.nanoseconds));
  put64(header.hash);
  put64(static_cast<uint64_t>(header.created));
  put32(header.pid);
  put32(header.window);
  // Stopping one short of the array keeps the length below the limit decodeHeader accepts, even if
  // no terminator is found.
  std::size_t hostLength = strnlen(header.host, sizeof header.host - 1);
  put32(static_cast<uint32_t>(hostLength));
  put(header.host, hostLength);
  std::size_t pathLength = strnlen(header.path, sizeof header.path - 1);
  put32(static_cast<uint32_t>(pathLength));
  put(header.path, pathLength);
  end();
}

// count may be at most closed, since the sizes are unsigned and would wrap. What is not yet
// written, an open record included, moves to the front, and open moves with it.
void RecordBuffer::consume(std::size_t count) {
  std::memmove(bytes, bytes + count, used - count);
  used -= count;
  closed -= count;
  open = open >= count ? open - count : 0;
  if (used == 0) release();
}

void RecordBuffer::reset() {
  used = closed = open = 0;
  broken = false;
  release();
}

// A big command's records made the buffer big; once they are out it goes
// back to its usual size, so that a text costs no more between commands
// than its small steps need.
void RecordBuffer::release() {
  if (used != 0 || capacity <= kKeptCapacity) return;
  std::free(bytes);
  bytes = nullptr;
  capacity = 0;
}

RecordReader::~RecordReader() { std::free(area); }

// Makes want unread bytes available in area when the file has them.
bool RecordReader::fill(std::size_t want) {
  if (filled - start >= want) return true;
  // Moving the unread bytes to the front makes pointers into area stale, which is why a payload
  // lasts only until the next call. After this block start is 0 and filled alone counts the unread
  // bytes.
  if (start > 0) {
    std::memmove(area, area + start, filled - start);
    filled -= start;
    start = 0;
  }
  if (capacity < want) {
    std::size_t grown = capacity == 0 ? 65536 : capacity;
    while (grown < want) grown *= 2;
    void* fresh = std::realloc(area, grown);
    if (fresh == nullptr) return false;
    area = static_cast<unsigned char*>(fresh);
    capacity = grown;
  }
  while (filled < want && !atEnd) {
    ssize_t count = read(handle, area + filled, capacity - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      atEnd = true;
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  return filled - start >= want;
}

bool RecordReader::begin() {
  struct stat status;
  fileSize = fstat(handle, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
  if (!fill(sizeof kMagic) || std::memcmp(area, kMagic, sizeof kMagic) != 0) {
    broken = true;
    return false;
  }
  start += sizeof kMagic;
  goodEnd = sizeof kMagic;
  return true;
}

bool RecordReader::next(Record& record) {
  if (broken) return false;
  if (!fill(kRecordHeadSize)) {
    // A clean end lies exactly after a record.
    broken = filled > start;
    return false;
  }
  const unsigned char* head = area + start;
  uint32_t size = load32(head + 4);
  // A size past the end of the file is damage, found without reading it.
  if (size > kMaxPayload || kRecordHeadSize + size > fileSize - goodEnd || !fill(kRecordHeadSize + size)) {
    broken = true;
    return false;
  }
  // fill may have moved or reallocated area, so head is taken anew.
  head = area + start;
  // For a payload of 1 byte the sum runs over 14: the 13 head bytes after the checksum, and the
  // payload.
  if (crc32c(0, head + 4, kRecordHeadSize - 4 + size) != load32(head)) {
    broken = true;
    return false;
  }
  record.type = static_cast<RecordType>(head[16]);
  record.step = load64(head + 8);
  record.payload = head + kRecordHeadSize;
  record.size = size;
  start += kRecordHeadSize + size;
  // goodEnd counts bytes of the file, whereas start is an index into area that fill sets back to
  // 0.
  goodEnd += kRecordHeadSize + size;
  return true;
}

uint8_t PayloadReader::get8() {
  const unsigned char* field = get(1);
  return field != nullptr ? field[0] : 0;
}

uint32_t PayloadReader::get32() {
  const unsigned char* field = get(4);
  return field != nullptr ? load32(field) : 0;
}

uint64_t PayloadReader::get64() {
  const unsigned char* field = get(8);
  return field != nullptr ? load64(field) : 0;
}

const unsigned char* PayloadReader::get(std::size_t count) {
  // Once a read runs over, left is 0 and later fields fail too, so a caller can read them all and
  // ask isShort once. A count of 0 succeeds even at the end, as an empty path needs.
  if (count > left) {
    shortRead = true;
    left = 0;
    return nullptr;
  }
  const unsigned char* field = at;
  at += count;
  left -= count;
  return field;
}

// On false, header may already hold some of the fields, so the caller must not use it.
bool decodeHeader(const Record& record, Header& header) {
  if (record.type != RecordType::kHeader || record.step != 0) return false;
  PayloadReader in(record.payload, record.size);
  if (in.get32() != kFormatVersion) return false;
  uint8_t origin = in.get8();
  uint8_t included = in.get8();
  uint8_t set = in.get8();
  uint8_t end = in.get8();
  if (origin > static_cast<uint8_t>(Origin::kClipboard) || included > 1 ||
      set > static_cast<uint8_t>(CharSet::kPc) || end > static_cast<uint8_t>(LineEnd::kCrLf))
    return false;
  header.origin = static_cast<Origin>(origin);
  header.baseIncluded = included == 1;
  header.charSet = static_cast<CharSet>(set);
  header.lineEnd = static_cast<LineEnd>(end);
  header.device = in.get64();
  header.inode = in.get64();
  header.size = static_cast<int64_t>(in.get64());
  header.seconds = static_cast<int64_t>(in.get64());
  header.nanoseconds = static_cast<int32_t>(in.get32());
  header.hash = in.get64();
  header.created = static_cast<int64_t>(in.get64());
  header.pid = in.get32();
  header.window = in.get32();
  uint32_t hostLength = in.get32();
  // The strict comparison leaves room for the terminator: a host of 255 bytes fits, 256 does not.
  // After a refused host no path is read, and the null host fails the test below.
  const unsigned char* host = hostLength < sizeof header.host ? in.get(hostLength) : nullptr;
  uint32_t pathLength = host != nullptr ? in.get32() : 0;
  const unsigned char* path = pathLength < sizeof header.path ? in.get(pathLength) : nullptr;
  if (host == nullptr || path == nullptr || in.isShort() || in.remaining() != 0) return false;
  std::memcpy(header.host, host, hostLength);
  header.host[hostLength] = 0;
  std::memcpy(header.path, path, pathLength);
  header.path[pathLength] = 0;
  return true;
}

}  // namespace journal
