# Reads a GEDCOM file with libgedcom-perl and prints, for each individual in file order, its name,
# birth date, birth place and death place, tab-separated, one individual a line.
# Usage: perl ged_places.pl FILE
use strict;
use warnings;
use Gedcom;

my $file = shift or die "usage: ged_places.pl FILE\n";
my $ged = Gedcom->new(gedcom_file => $file, read_only => 1);
for my $i ($ged->individuals) {
  my @row = map { my $v = $i->get_value($_); defined $v ? $v : "" }
      ("name", "birth date", "birth place", "death place");
  print join("\t", @row), "\n";
}
