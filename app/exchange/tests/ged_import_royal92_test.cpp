// royal92.ged imported whole and held against a reader of our own that shares nothing with the
// import: a short python3 program that reads the GEDCOM text line by line and says, for every
// individual, the name, sex, birth and death dates and places, and for every family its
// members. The two are compared after their forms are made alike (the import shows dates in the
// program's form, "May 24, 1819", where the file has "24 MAY 1819"; letters are compared
// without their accents). The only differences allowed are those the import's log names: a
// date it could not read and a name it had to cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/exchange/tests/support/ged_oracles.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/child_process.h"
#include "platform/win/code_page.h"

namespace {

// argv: the GEDCOM file, the import's view (below), its log. Prints the differences, one a
// line, and exits 0 when there are none.
constexpr const char* kReader = R"PY(
import sys, re, unicodedata
from collections import Counter

def fold(text):
    text = unicodedata.normalize('NFKD', text)
    text = ''.join(c for c in text if not unicodedata.combining(c))
    text = text.encode('ascii', 'ignore').decode()
    return ' '.join(text.split())

def place(text):
    return re.sub(r'\s*,\s*', ',', fold(text))

MONTHS = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC']
WORDS = {'about': 'ABT', 'before': 'BEF', 'after': 'AFT', 'between': 'BET', 'and': 'AND',
         'from': 'FROM', 'to': 'TO', 'estimated': 'EST', 'calculated': 'CAL', 'circa': 'ABT',
         'abt.': 'ABT', 'bef.': 'BEF', 'aft.': 'AFT', 'bet.': 'BET', 'est.': 'EST', 'cal.': 'CAL'}

def gedcom_date(text):
    words = fold(text).upper().split()
    return ' '.join(w.lstrip('0') or '0' if w.isdigit() else w for w in words)

def shown_date(text):
    # "about August 14, 1479" -> "ABT 14 AUG 1479", "January 5, 1699/00" -> "5 JAN 1700"
    out, words, i = [], fold(text).replace(',', ' ,').split(), 0
    while i < len(words):
        w = words[i]
        if w.lower() in WORDS:
            out.append(WORDS[w.lower()])
        elif w[:3].upper() in MONTHS and w.isalpha():
            day = i + 1 < len(words) and words[i + 1].isdigit() and len(words[i + 1]) <= 2
            if day and (i + 2 == len(words) or words[i + 2] == ','):
                # "March 12, 1638" and "January 10" give the day before the month.
                out += [words[i + 1].lstrip('0'), w[:3].upper()]
                i += 2
            else:
                out.append(w[:3].upper())
        elif re.match(r'^\d+/\d\d$', w):
            # A double year as the program shows it ("1700/01") is its later year.
            first, last = w.split('/')
            later = int(first) // 100 * 100 + int(last)
            out.append(str(later if later > int(first) else later + 100))
        elif w != ',':
            out.append(w.lstrip('0') if w.isdigit() else w)
        i += 1
    return ' '.join(out)

# The GEDCOM file. ANSEL's accents and special letters are bytes from 0x80: they are left out,
# as folding leaves out the accents of the import's letters.
people, families, record, event = {}, {}, None, None
for raw in open(sys.argv[1], 'rb').read().split(b'\n'):
    line = raw.rstrip(b'\r').decode('latin-1')
    line = ''.join(c for c in line if ord(c) < 0x80)
    m = re.match(r'\s*(\d+)\s+(?:(@[^@]+@)\s+)?(\S+)\s?(.*)$', line)
    if not m:
        continue
    level, xref, tag, value = int(m.group(1)), m.group(2), m.group(3), m.group(4)
    if level == 0:
        record = None
        if tag == 'INDI':
            record = people[xref] = {'name': None, 'sex': 'U', 'BIRT': None, 'DEAT': None}
        elif tag == 'FAM':
            record = families[xref] = {'HUSB': None, 'WIFE': None, 'CHIL': []}
        kind = tag
        continue
    if record is None:
        continue
    if kind == 'INDI' and level == 1:
        event = None
        if tag == 'NAME' and record['name'] is None:
            record['name'] = fold(value.replace('/', ' '))
        elif tag == 'SEX' and value.strip()[:1] in ('M', 'F'):
            record['sex'] = value.strip()[:1]
        elif tag in ('BIRT', 'DEAT') and record[tag] is None:
            record[tag] = {'DATE': '', 'PLAC': ''}
            event = record[tag]
    elif kind == 'INDI' and level == 2 and event is not None and tag in ('DATE', 'PLAC'):
        event[tag] = value
    elif kind == 'FAM' and level == 1 and tag in ('HUSB', 'WIFE', 'CHIL'):
        ref = value.strip()
        if tag == 'CHIL':
            record['CHIL'].append(ref)
        elif record[tag] is None:
            record[tag] = ref

# The log: dates dropped and names cut, by their values.
dropped, cut, entry = set(), set(), None
entries = []
for line in open(sys.argv[3], encoding='latin-1').read().splitlines():
    if line.startswith('        ') and entries:
        entries[-1] += ' ' + line.strip()
    elif line.strip():
        entries.append(line.strip())
for e in entries:
    m = re.search(r'(?:is not recognised and is dropped|kept as written in the notes): (.*)$', e)
    if m:
        dropped.add(gedcom_date(m.group(1)))
    m = re.search(r'The name was cut to fit: (.*)$', e)
    if m:
        cut.add(fold(m.group(1).replace('/', ' ')))

# The import's view: "I id name sex bdate bplace ddate dplace" and "F husband wife children".
ours, our_families = {}, []
for line in open(sys.argv[2], encoding='utf-8').read().splitlines():
    f = line.split('\t')
    if f[0] == 'I':
        ours[int(f[1])] = f[2:]
    else:
        our_families.append((int(f[1]), int(f[2]), sorted(int(c) for c in f[3].split(',') if c)))

# Records are made in the byte order of the ids, so the n-th id is record n.
ids = {x: n + 1 for n, x in enumerate(sorted(people, key=lambda x: x.strip('@').encode()))}
problems = []
if len(ours) != len(people):
    problems.append('individuals: %d in the file, %d imported' % (len(people), len(ours)))
for x, p in people.items():
    got = ours.get(ids[x])
    if got is None:
        continue
    name, sex, bdate, bplace, ddate, dplace = got
    name = fold(name.replace('\\', ' '))
    if name != (p['name'] or '') and (p['name'] or '') not in cut:
        problems.append('%s name %r, imported %r' % (x, p['name'], name))
    if sex != p['sex']:
        problems.append('%s sex %s, imported %s' % (x, p['sex'], sex))
    for tag, date, line in (('BIRT', bdate, bplace), ('DEAT', ddate, dplace)):
        want = p[tag] or {'DATE': '', 'PLAC': ''}
        d = gedcom_date(want['DATE'])
        # A double year ("12 MAR 1637/1638") is shown in the one year it stands for.
        years = re.match(r'(.*\b)(\d+)/(\d+)$', d)
        forms = {d} if not years else {years.group(1) + years.group(2),
                                       years.group(1) + years.group(3)}
        if shown_date(date) not in forms and not (date == '' and d in dropped):
            problems.append('%s %s date %r, imported %r' % (x, tag, want['DATE'], date))
        first = line.split('; ')[0] if line else ''
        if place(first) != place(want['PLAC']) and want['PLAC'].strip():
            problems.append('%s %s place %r, imported %r' % (x, tag, want['PLAC'], line))
theirs = []
for f in families.values():
    member = lambda ref: ids.get(ref, -1) if ref else 0
    theirs.append((member(f['HUSB']), member(f['WIFE']), sorted(member(c) for c in f['CHIL'])))
key = lambda f: (f[0], f[1], tuple(f[2]))
missing = Counter(map(key, theirs)) - Counter(map(key, our_families))
extra = Counter(map(key, our_families)) - Counter(map(key, theirs))
for f in missing:
    problems.append('family %r not imported' % (f,))
for f in extra:
    problems.append('family %r imported but not in the file' % (f,))
print('%d individuals, %d families' % (len(people), len(families)))
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
)PY";

class GedImportRoyalTest : public GedDialogTest {
 protected:
  // Gives a fact as UTF-8, the encoding in which the script opens the view. A missing fact becomes
  // an empty string, so its column stays in place: the script unpacks exactly six fields after the
  // id and would stop on a shorter line.
  std::string Text(std::uint32_t ind, unsigned code) {
    const char* text = Ind_GetFactText(file_, ind, code, 0);
    return text != nullptr ? ansi_to_utf8(text) : "";
  }
};

// The test imports the file, writes what the data layer now holds as a text view, and lets the
// script compare that view with its own reading of the GEDCOM file. The script also reads the
// import's log, since a dropped date or a cut name is accepted only when the log tells of it. The
// differences come back through the exit code and a report file.
TEST_F(GedImportRoyalTest, EveryIndividualAndFamilyAgreesWithAnIndependentReader) {
  const std::string ged = TestdataPath("gedcom/royal92.ged");
  // The log is written beside the path given here and named after the GEDCOM file, so this path in
  // the temporary directory keeps royal92.LST out of the test data.
  const std::string path = (dir_ / "g.gvx").string();
  std::int32_t problems = -1;
  ASSERT_EQ(Raised([&] {
              // No owner window is given, so the run asks nothing and shows no message.
              Ged_Import(file_, nullptr, file_, path.c_str(), ged.c_str(), 0, nullptr, &problems);
            }),
            0);
  // The import's view of what it made.
  const std::string view = (dir_ / "view.txt").string();
  {
    // The stream lives only in this block. Its end flushes and closes the view before the script
    // opens it.
    std::ofstream out(view, std::ios::binary);
    // A family is met once from each spouse and once from each child. The set keeps one entry,
    // because the script counts equal families and would report a repeated one as imported but not
    // in the file.
    std::set<std::uint32_t> marriages;
    // Record ids start at 1 and the limit itself is not an id. The id goes into the view as it is,
    // because the script works out which record each GEDCOM id should have got: sorted by bytes,
    // I1, I10 and I2 become records 1, 2 and 3.
    for (std::uint32_t id = 1, limit = Ind_Limit(file_); id < limit; ++id) {
      if (!Ind_IsLive(file_, id)) continue;
      const unsigned sex = Ind_GetSex(file_, id, IND_SEX);
      // The order of the columns is agreed with the script: id, name, sex, birth date and place,
      // death date and place. A sex other than 1 or 2 is written as U, the letter the script
      // starts with for a person without a usable SEX line.
      out << "I\t" << id << '\t' << Text(id, IND_NAME) << '\t'
          << (sex == 1   ? "M"
              : sex == 2 ? "F"
                         : "U")
          << '\t' << Text(id, IND_DATE_0) << '\t' << Text(id, IND_LINE_0) << '\t'
          << Text(id, IND_DATE_1) << '\t' << Text(id, IND_LINE_1) << '\n';
      // Marriages, parents and children are numbered from 1, so these loops run up to and
      // including the count.
      for (std::uint32_t i = 1, n = Ind_GetMarriageCount(file_, id); i <= n; ++i) {
        marriages.insert(Ind_GetMarriage(file_, id, i));
      }
      // The marriages alone would miss a family that has children but neither husband nor wife.
      // Such a family is reached only through the parent link of a child.
      for (std::uint32_t i = 1, n = Ind_GetParentsCount(file_, id); i <= n; ++i) {
        marriages.insert(Ind_GetParentLink(file_, id, i).mrg);
      }
    }
    for (const std::uint32_t mrg : marriages) {
      // Number 0 stands for no family. A line for it would turn up in the script as an extra
      // family.
      if (mrg == 0) continue;
      // A family without a husband or wife needs a 0 in that column, since the script puts 0 where
      // the FAM record has no HUSB or WIFE line.
      out << "F\t" << Mrg_GetHusband(file_, mrg) << '\t' << Mrg_GetWife(file_, mrg) << '\t';
      // The children are joined by commas with none at the end. A family without children leaves
      // the column empty, which the script reads as an empty list. It sorts the children on both
      // sides, so their order in the family is not compared.
      for (std::uint32_t i = 1, n = Mrg_GetChildCount(file_, mrg); i <= n; ++i) {
        out << (i > 1 ? "," : "") << Mrg_GetChild(file_, mrg, i);
      }
      out << '\n';
    }
  }
  const std::string script = (dir_ / "reader.py").string();
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before it is run.
  std::ofstream(script) << kReader;
  const std::string report = (dir_ / "report.txt").string();
  const std::string log = (dir_ / "royal92.LST").string();
  // The script opens the log without checking for it. Stopping here names the missing log
  // directly, where the script would only fail with a traceback in the report.
  ASSERT_TRUE(std::filesystem::exists(log));
  // The strings after the command text become $0 to $4 of the shell: script, GEDCOM file, view,
  // log and report. Python therefore sees the GEDCOM file, the view and the log as its arguments 1
  // to 3. The quotes keep a path with blanks in one piece, and 2>&1 sends Python's own errors to
  // the report too.
  const int rc = run_program_and_wait(
      "/bin/sh",
      {"/bin/sh", "-c", "/usr/bin/python3 \"$0\" \"$1\" \"$2\" \"$3\" > \"$4\" 2>&1", script, ged,
       view, log, report},
      120000);
  // The script exits with 1 when it found differences, and a script that breaks off also ends with
  // a code other than 0. Either way the report holds the reason and is printed.
  EXPECT_EQ(rc, 0) << ReadBytes(report);
  // These are the script's own counts from the GEDCOM file. They guard against a reader that
  // understood nothing of the file and so found little to compare. The number of imported
  // individuals is tied to them inside the script, which reports any difference between the two.
  EXPECT_NE(ReadBytes(report).find("3010 individuals, 1422 families"), std::string::npos)
      << ReadBytes(report);
}

}  // namespace
