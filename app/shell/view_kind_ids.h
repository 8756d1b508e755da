// The view kinds, each under one name: the 16-bit code that names every view. The frame switches
// views by kind, the kind picks the view's settings set, and books and publishing build views by
// kind. What each kind is (its settings set, which road builds it, its tool bar) is the table of
// app/views/window/view_kinds.h; this header only names the numbers, so that the shell's bars and
// the frame below the views can name them too.
#pragma once

constexpr int kViewKindNone = 1;  // the frame shows no view
constexpr int kViewKindFamilyPage = 2;
constexpr int kViewKindAncestorTree = 3;
constexpr int kViewKindDescendantTree = 4;
constexpr int kViewKindOutlineDescendantTree = 5;
constexpr int kViewKindKinshipReport = 6;
constexpr int kViewKindCalendar = 7;
constexpr int kViewKindFamilyGroupSheet = 8;
constexpr int kViewKindCustomListReport = 9;
constexpr int kViewKindLabelsAndCards = 10;
constexpr int kViewKindScrapbook = 11;
constexpr int kViewKindPicturePage = 12;
// The More About pages: the page kind is the view kind less the first.
constexpr int kViewKindIndividualFacts = 13;
constexpr int kViewKindIndividualNotes = 14;
constexpr int kViewKindAddress = 15;
constexpr int kViewKindMedical = 16;
constexpr int kViewKindLineage = 17;
constexpr int kViewKindMarriageFacts = 18;
constexpr int kViewKindMarriageNotes = 19;
constexpr int kViewKindSlideShow = 20;
constexpr int kViewKindArchiveCdViewer = 22;
constexpr int kViewKindArchiveRecordView = 23;
constexpr int kViewKindKinshipRelationshipsOnly = 24;
constexpr int kViewKindDataErrorsReport = 25;
constexpr int kViewKindMedicalReport = 26;
constexpr int kViewKindAddressReport = 27;
constexpr int kViewKindBirthdaysReport = 28;
constexpr int kViewKindMarriageReport = 29;
constexpr int kViewKindParentageReport = 30;
constexpr int kViewKindIndividualOrdinancesReport = 31;
constexpr int kViewKindMarriageSealingsReport = 32;
constexpr int kViewKindDocumentedEventsReport = 33;
constexpr int kViewKindBibliographyReport = 34;
constexpr int kViewKindAlternateFactsReport = 35;
constexpr int kViewKindBooksWindow = 40;
constexpr int kViewKindRegisterReport = 41;
constexpr int kViewKindNgsReport = 42;
constexpr int kViewKindAhnentafelReport = 43;
constexpr int kViewKindBookIndex = 44;
constexpr int kViewKindBookContents = 45;
constexpr int kViewKindTextEditor = 46;
constexpr int kViewKindFanAncestorChart = 47;
constexpr int kViewKindFanDescendantChart = 48;
constexpr int kViewKindFanHourglassChart = 49;
// No view uses 50: the box-grid test kind takes it (app/views/boxes/box_grid_view.h).
constexpr int kViewKindBoxGrid = 50;
constexpr int kViewKindHourglassTree = 51;
constexpr int kViewKindKithseekReport = 52;
constexpr int kViewKindTimeline = 53;
constexpr int kViewKindVerticalAncestorTree = 54;
constexpr int kViewKindAllInOneTree = 55;
constexpr int kViewKindMap = 56;
constexpr int kViewKindKithseekCenter = 57;
constexpr int kViewKindResearchJournal = 58;
constexpr int kViewKindPublishingCenter = 59;
constexpr int kViewKindPictureView = 60;
constexpr int kViewKindStandardPedigree = 61;
// Kind numbers run 0..61.
constexpr int kViewKindLimit = 62;

// The column reports: the kinship report, the custom list and the reports 24 to 35.
constexpr bool ViewKind_IsColumnReport(int kind) {
  return kind == kViewKindKinshipReport || kind == kViewKindCustomListReport ||
         (kind >= kViewKindKinshipRelationshipsOnly && kind <= kViewKindAlternateFactsReport);
}
// The More About pages of one individual, and of one marriage.
constexpr bool ViewKind_IsIndividualPage(int kind) {
  return kind >= kViewKindIndividualFacts && kind <= kViewKindLineage;
}
constexpr bool ViewKind_IsMarriagePage(int kind) {
  return kind == kViewKindMarriageFacts || kind == kViewKindMarriageNotes;
}
constexpr bool ViewKind_IsMoreAboutPage(int kind) {
  return ViewKind_IsIndividualPage(kind) || ViewKind_IsMarriagePage(kind);
}
// The narrative reports (register, NGS-style, Ahnentafel).
constexpr bool ViewKind_IsNarrativeReport(int kind) {
  return kind >= kViewKindRegisterReport && kind <= kViewKindAhnentafelReport;
}
