# Reads a GEDCOM file with libgedcom-perl and validates it against the GEDCOM 5.5 grammar.
# Prints "valid 1" or "valid 0", then the individuals and families it found; its complaints go
# to stderr, one a line. Usage: perl gedcom_validate.pl FILE
use strict;
use warnings;
use Gedcom;

my $file = shift or die "usage: gedcom_validate.pl FILE\n";
my $ged = Gedcom->new(gedcom_file => $file, grammar_version => "5.5", read_only => 1);
my $valid = $ged->validate;
my @individuals = $ged->individuals;
my @families = $ged->families;
print "valid ", ($valid ? 1 : 0), "\n";
print "individuals ", scalar(@individuals), "\n";
print "families ", scalar(@families), "\n";
