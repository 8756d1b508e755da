/*
 * Builds a DOS-format file as a byte string in memory. The field methods all go through Raw, which
 * adds the header; only the block after a notes record and Bytes append without one. DosGenerate
 * works in two passes: it first links persons and couples by number, then writes them out, because
 * the counts come ahead of the records they count. Names, dates and optional fields are derived
 * from the numbers, so the same argument gives the same bytes.
 */
#include "app/exchange/dosimport/tests/support/dos_writer.h"

#include <fstream>
#include <stdexcept>

DosWriter::DosWriter(const std::string& tag) {
  Raw(0, 0, 0, std::vector<std::uint8_t>(tag.begin(), tag.end()));
}

DosWriter& DosWriter::Raw(int type, int subtype, int number,
                          const std::vector<std::uint8_t>& data) {
  // The header holds the length in one byte. The check comes before the first append, so a refused
  // record leaves the data unchanged.
  if (data.size() > 255) throw std::length_error("a record holds at most 255 bytes");
  data_ += char(type);
  data_ += char(subtype);
  // Low byte first: number 300 is written as 2C 01.
  data_ += char(number & 0xFF);
  data_ += char((number >> 8) & 0xFF);
  data_ += char(data.size());
  data_.append(data.begin(), data.end());
  return *this;
}

DosWriter& DosWriter::U16(int type, int subtype, int number, int value) {
  return Raw(type, subtype, number,
             {std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF)});
}

DosWriter& DosWriter::U32(int type, int subtype, int number, std::uint32_t value) {
  return Raw(type, subtype, number,
             {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
              std::uint8_t(value >> 24)});
}

DosWriter& DosWriter::Text(int type, int subtype, int number, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // The closing NUL counts towards the length, so a text can have at most 254 bytes.
  data.push_back(0);
  return Raw(type, subtype, number, data);
}

DosWriter& DosWriter::Counts(int individuals, int secondary) {
  return Raw(0, 4, 0,
             {std::uint8_t(individuals & 0xFF), std::uint8_t(individuals >> 8), 0, 0,
              std::uint8_t(secondary & 0xFF), std::uint8_t(secondary >> 8)});
}

DosWriter& DosWriter::Notes(int individual, const std::string& text, int subtype,
                            std::uint16_t tag) {
  // The block follows the record instead of being its data, so it may exceed 255 bytes; the record
  // carries only its size, in 16 bits. A text of 30 bytes gives a block of 48, with 30 stored at
  // offset 4 of the header.
  const std::size_t block = 18 + text.size();
  U16(66, subtype, individual, int(block));
  std::string header(18, '\0');
  header[0] = char(tag & 0xFF);
  header[1] = char(tag >> 8);
  header[4] = char(text.size() & 0xFF);
  header[5] = char((text.size() >> 8) & 0xFF);
  data_ += header;
  data_ += text;
  return *this;
}

DosWriter& DosWriter::Bytes(const std::string& bytes) {
  data_ += bytes;
  return *this;
}

void DosWriter::Save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  out << data_;
}

namespace {

const char* const kGiven[2][8] = {
    {"John", "William", "Thomas", "Henry", "Edward", "Walter", "Arthur", "Robert"},
    {"Mary", "Anne", "Margaret", "Elizabeth", "Alice", "Jane", "Ellen", "Agnes"}};
const char* const kSurnames[] = {"Ashdown", "Bramley", "Cotter",  "Dunmore", "Elbury",
                                 "Fenwick", "Garrow",  "Hollins", "Ives",    "Jessop"};
const char* const kTowns[] = {"Ashby", "Barford", "Carlton", "Dorking", "Eastwell", "Fulbeck"};

// The links are numbers, with 0 for none: parents and family hold couple numbers, next_sibling a
// person's number.
struct Person {
  int sex = 1;
  std::string surname;
  int generation = 0;
  int parents = 0;
  int next_sibling = 0;
  int family = 0;
};

struct Couple {
  int husband = 0;
  int wife = 0;
  int first_child = 0;
  int number = 0;  // secondary number
};

}  // namespace

std::string DosGenerate(int people) {
  // Slot 0 is a filler, so that an index is also the individual's number and 0 can mean nobody.
  std::vector<Person> persons(1);
  std::vector<Couple> couples;
  int secondary = 0;
  auto add_person = [&](int sex, const std::string& surname, int generation) {
    Person p;
    p.sex = sex;
    // The surname may refer to a string inside persons, so it is copied before push_back can move
    // the vector's elements.
    p.surname = surname;
    p.generation = generation;
    persons.push_back(p);
    return int(persons.size()) - 1;
  };
  auto marry = [&](int husband, int wife) {
    // Couples are numbered from 1 in the order they are added, so couple n sits at index n - 1.
    Couple c{husband, wife, 0, ++secondary};
    persons[husband].family = c.number;
    persons[wife].family = c.number;
    couples.push_back(c);
  };
  // A founding couple is added only while at least one place stays free after it: 5 people give
  // two couples and one child.
  for (int k = 0; k < 10 && int(persons.size()) + 1 < people; ++k) {
    const int h = add_person(1, kSurnames[k], 0);
    const int w = add_person(2, kSurnames[(k + 3) % 10], 0);
    marry(h, w);
  }
  // The list grows while it is walked: couples formed by children are appended and get their own
  // children later. It is indexed because marry may reallocate it.
  for (std::size_t c = 0; c < couples.size() && int(persons.size()) - 1 < people; ++c) {
    // Gives 1, 4, 3, 2 children for c = 0 to 3, then repeats.
    const int children = 1 + int(c * 7 % 4);
    int previous = 0;
    for (int n = 0; n < children && int(persons.size()) - 1 < people; ++n) {
      const Couple couple = couples[c];
      const int child = add_person(1 + int((c + n) % 2), persons[couple.husband].surname,
                                   persons[couple.husband].generation + 1);
      persons[child].parents = couple.number;
      // Children form a chain: the couple names the first, and each child names the next.
      if (previous == 0) {
        couples[c].first_child = child;
      } else {
        persons[previous].next_sibling = child;
      }
      previous = child;
      // Every other child marries someone from outside the tree.
      if (n % 2 == 0 && int(persons.size()) - 1 < people) {
        const bool male = persons[child].sex == 1;
        const int spouse =
            add_person(male ? 2 : 1, kSurnames[(c + n + 5) % 10], persons[child].generation);
        marry(male ? child : spouse, male ? spouse : child);
      }
    }
  }
  const int families = secondary;
  // Texts: a birth place of every third person, a birth source of every 19th, each family's
  // place.
  DosWriter w;
  w.Control(2, 4 * 256 + 1).Control(7, 2).Control(8, 1752).Control(9, 0);
  // Texts follow the families in the secondary numbering.
  const int count = int(persons.size()) - 1;
  // Must equal the number of TextRecord calls below: one for each i with i % 3 == 1, one per
  // family and one for each i divisible by 19. With 3 individuals and 1 family this is 1 + 1 + 0 =
  // 2, numbered 2 and 3, and the secondary count is 3.
  const int texts = (count + 2) / 3 + families + count / 19;
  w.Counts(count, families + texts);
  int text_number = families;
  for (int i = 1; i <= count; ++i) {
    const Person& p = persons[i];
    const int year = 1700 + p.generation * 28 + i % 9;
    w.Name(i, std::string(kGiven[p.sex - 1][i % 8]) + " " + p.surname);
    w.Ind(i, 19, p.sex);
    // Days stay within 1 to 28, so they are valid in every month. Person 1, a founder, gets 2
    // February 1701, marked exact; every fifth person's date is marked about.
    w.IndDate(i, 7, DosDatePack(year, 1 + i % 12, 1 + i % 28, i % 5 == 0 ? 1 : 2));
    if (i % 3 == 1) {
      w.TextRecord(++text_number, kTowns[i % 6]);
      w.Ind(i, 8, text_number);
    }
    if (i % 4 == 0) w.IndDate(i, 13, DosDatePack(year + 60, 1 + i % 12, 1 + i % 27));
    if (p.parents != 0) w.Ind(i, 1, p.parents);
    if (p.next_sibling != 0) w.Ind(i, 2, p.next_sibling);
    if (p.family != 0) w.Ind(i, 3, p.family);
    if (i % 7 == 0) w.Ind(i, 20, i % 3);
    if (i % 11 == 0) w.Ind(i, 6, 100 + i);
    // An extra fact with its date.
    if (i % 13 == 0) w.IndDate(i, 10, DosDatePack(year + 20, 6, 1));
    // A birth source: each text record is named once.
    if (i % 19 == 0) {
      w.TextRecord(++text_number,
                   "Register of " + std::string(kTowns[i % 6]) + " " + std::to_string(i % 4));
      w.Ind(i, 9, text_number);
    }
    if (i % 17 == 0) w.Notes(i, "Notes of person " + std::to_string(i) + "\rSecond line");
  }
  for (const Couple& c : couples) {
    w.Fam(c.number, 0, c.husband);
    w.Fam(c.number, 1, c.wife);
    if (c.first_child != 0) w.Fam(c.number, 2, c.first_child);
    w.Fam(c.number, 5, c.number % 8);
    const int year = 1720 + persons[c.husband].generation * 28 + c.number % 5;
    // Written through U32 because Fam carries only 16 bits and a packed date needs 32.
    w.U32(2, 7, c.number, DosDatePack(year, 5, 1 + c.number % 28));
    // The numbering runs on from the persons' texts, so the last family's place gets the number
    // families + texts announced in the counts.
    w.TextRecord(++text_number, std::string("St Mary, ") + kTowns[c.number % 6]);
    w.Fam(c.number, 8, text_number);
  }
  w.Control(6, 1).Control(5, 1).End();
  return w.data();
}
