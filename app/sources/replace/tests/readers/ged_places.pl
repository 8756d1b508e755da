# Reads a GEDCOM file with libgedcom-perl and prints, for each individual in file order, its name,
# birth date, birth place and death place, tab-separated, one individual a line.
# Usage: perl ged_places.pl FILE
use strict;
use warnings;
use Gedcom;

my $file = shift or die "usage: ged_places.pl FILE\n";
my $ged = Gedcom->new(gedcom_file => $file, read_only => 1);
for my $i ($ged->individuals) {
  my @row = map { defined $_ ? $_ : "" } ($i->get_value("name"), $i->get_value("birth date"),
                                           $i->get_value("birth place"),
                                           $i->get_value("death place"));
  print join("\t", @row), "\n";
}
