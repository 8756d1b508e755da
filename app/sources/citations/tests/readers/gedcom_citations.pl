# Reads a GEDCOM file with libgedcom-perl and prints whether it validates against the GEDCOM 5.5
# grammar, then its source records ("SOUR title") and the citations of every individual's birth
# ("CITE name|title|page"). Usage: perl gedcom_citations.pl FILE
use strict;
use warnings;
use Gedcom;

my $file = shift or die "usage: gedcom_citations.pl FILE\n";
my $ged = Gedcom->new(gedcom_file => $file, grammar_version => "5.5", read_only => 1);
print "valid ", ($ged->validate ? 1 : 0), "\n";
my %titles;
for my $source ($ged->sources) {
  my $title = $source->get_value("titl") // "";
  $titles{$source->xref} = $title;
  print "SOUR $title\n";
}
for my $person ($ged->individuals) {
  for my $birth ($person->get_record("birt")) {
    for my $cite ($birth->get_record("sour")) {
      my $ref = $cite->value // "";
      $ref =~ s/@//g;
      print "CITE ", $person->name, "|", ($titles{$ref} // ""), "|",
        ($cite->get_value("page") // ""), "\n";
    }
  }
}
