// make_family: writes a generated family file.
//   make_family <path> <individuals> [seed] [--commit-every N] [--show K]
// The same count and seed always give the same people. --show K reopens the file and prints its
// first K individuals (name, sex, birth and death with their places). --commit-every N commits
// after every N individuals (default 10,000, as long operations do); 0 writes the new file in
// one transaction: faster, but the spill's space is left free inside the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/text_chain.h"
#include "bench/family_gen.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"

namespace {

// 16-bit cells of the Latin-1 range as UTF-8 for the terminal.
std::string Utf8(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    const unsigned c = *text & 0xFF;
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Date(std::uint64_t date) {
  if (date_low(date) == kDateEmptyLow) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%s%04u-%02u-%02u",
                DateGetQualifier(date) == kDateAbout ? "abt " : "", DateGetYear(date),
                DateGetMonth(date), DateGetDay(date));
  return text;
}

std::string Place(FamilyFile* file, std::uint32_t id, unsigned code) {
  char16_t text[300];
  return Utf8(Line_Get(file, Ind_GetFactLine(file, id, code), FIELDCODE(code), text, 300));
}

void Show(const char* path, std::uint32_t count) {
  FamilyFile* file = DB_OpenPath(path, nullptr);
  for (std::uint32_t id = 1; id <= count && id < Ind_Limit(file); ++id) {
    unsigned char name[kStoredNameSize];
    Ind_GetName(file, id, IND_NAME, name);
    char16_t text[kStoredNameSize / 2];
    std::uint32_t n = 0;
    for (; 8 + 2 * n + 1 < kStoredNameSize && name[8 + 2 * n] != 0; ++n) text[n] = name[8 + 2 * n];
    text[n] = 0;
    std::printf(
        "%7u %c %-44s b %-15s %-24s d %-15s %s\n", id, "?MF?"[Ind_GetSex(file, id, IND_SEX)],
        Utf8(text).c_str(), Date(Ind_GetFactDate(file, id, IND_DATE_0)).c_str(),
        Place(file, id, IND_LINE_0).c_str(), Date(Ind_GetFactDate(file, id, IND_DATE_1)).c_str(),
        Place(file, id, IND_LINE_1).c_str());
  }
  DB_Close(file);
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_family <path> <individuals> [seed] [--commit-every N] [--show K]\n");
  return 2;
}

bool Number(const char* text, unsigned long long* value) {
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  return *text != 0 && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long show = 0;
  unsigned long long every = FamilyGenOptions{}.commit_every;
  while (argc >= 5 && std::strncmp(argv[argc - 2], "--", 2) == 0) {
    unsigned long long* value = std::strcmp(argv[argc - 2], "--show") == 0           ? &show
                                : std::strcmp(argv[argc - 2], "--commit-every") == 0 ? &every
                                                                                     : nullptr;
    if (value == nullptr || !Number(argv[argc - 1], value)) return Usage();
    argc -= 2;
  }
  unsigned long long n = 0;
  unsigned long long seed = 1;
  if (argc < 3 || argc > 4 || !Number(argv[2], &n) || (argc == 4 && !Number(argv[3], &seed))) {
    return Usage();
  }
  if (n == 0 || n > 2000000) {
    std::fprintf(stderr, "make_family: individuals must be 1 to 2,000,000\n");
    return 2;
  }
  FamilyGen_Init();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    FamilyGenOptions options;
    options.individuals = std::uint32_t(n);
    options.seed = seed;
    options.commit_every = std::uint32_t(every);
    MakeFamilyFile(argv[1], options);
    if (show != 0) Show(argv[1], std::uint32_t(show));
  });
  if (code != 0) {
    std::fprintf(stderr, "make_family: failed with error %d\n", int(code));
    return 1;
  }
  std::printf("%s: %llu individuals (seed %llu)\n", argv[1], n, seed);
  return 0;
}
