// The keys of the family file's property sets (style sets), each under one name.
//
// A key is item x 2048 + sub-index; these are the keys at sub-index 0 that the program reads or
// writes by name. Most keys mean the same in every set that holds them; where a
// key means something else in another set, its line says so, and the key keeps one name still,
// so that a grep for the name (or the number) finds every place that touches it. Tables that
// copy the stored layout (the blob items of style_access.cpp) keep their numbers as stored.
#pragma once

#include <cstdint>

// A property key: item x 2048 + sub-index (the names layer builds them, style_set.h).
using StyleKey = std::uint32_t;

// ---- Every view's set ----
constexpr StyleKey kStyleKeyZoom = 0x12000;         // zoom in percent, 0 fit to window
constexpr StyleKey kStyleKeyPageLines = 0x1a800;    // page-break lines are drawn
constexpr StyleKey kStyleKeyJoinPages = 0x1b000;    // print continuous forms
constexpr StyleKey kStyleKeyMultiPage = 0x1b800;    // overlap pages
constexpr StyleKey kStyleKeyLabelsPrint = 0x39000;  // labels and cards: the label stock
constexpr StyleKey kStyleKeyBrightness = 0x43000;   // picture brightness for printing
// The printer the set was last printed on.
constexpr StyleKey kStyleKeyPrinterDriver = 0x16800;
constexpr StyleKey kStyleKeyPrinterDevice = 0x17000;
constexpr StyleKey kStyleKeyPrinterPort = 0x17800;
// The individual the view was on: the root the stored box positions were made for in a tree's
// set, the individual selected when copying in set 15, the submitter in the user's set.
constexpr StyleKey kStyleKeyViewIndividual = 0x59000;
constexpr StyleKey kStyleKeyViewCompanion = 0x59800;
// The book item a view shows, and the set that holds the item's settings.
constexpr StyleKey kStyleKeyBookItemIndex = 0x5a000;  // low 16 bits: the item's number
constexpr StyleKey kStyleKeyBook = 0x5b000;
constexpr StyleKey kStyleKeyBookItem = 0x5b800;  // in a book item's own set: it is prepared
constexpr StyleKey kStyleKeyItemSet = 0x5c000;
// The individual group a set owns: 1 everybody, 2 the common group, from 32 a stored group.
constexpr StyleKey kStyleKeyGroup = 0x45800;
constexpr StyleKey kStyleKeyLabelOption = 0x46000;
// Sort field and direction of a group, and their forms for alternate keys.
constexpr StyleKey kStyleKeySortField = 0x37800;
constexpr StyleKey kStyleKeySortDirection = 0x38000;
constexpr StyleKey kStyleKeySortFieldAlt = 0x46800;
constexpr StyleKey kStyleKeySortDirectionAlt = 0x47000;

// ---- Column reports ----
constexpr StyleKey kStyleKeyManualWidths = 0x4d000;
constexpr StyleKey kStyleKeyColumnWidth = 0x4d800;    // + column number, inches
constexpr StyleKey kStyleKeyColumnSpacing = 0x4e000;  // + column number, inches
// The kinship report's options.
constexpr StyleKey kStyleKeyKinLimit = 0x51000;
constexpr StyleKey kStyleKeyKinAncestors = 0x4e800;
constexpr StyleKey kStyleKeyKinDescendants = 0x50000;
constexpr StyleKey kStyleKeyKinCousins = 0x50800;
constexpr StyleKey kStyleKeyKinNatural = 0x52000;
constexpr StyleKey kStyleKeyKinClosest = 0x51800;

// ---- Narrative reports (sets 32 to 34) ----
constexpr StyleKey kStyleKeyTitlesBeforeNames = 0x84000;
constexpr StyleKey kStyleKeySources = 0x57000;  // 0 none, 1 end notes, any other inline
// Not 0: the report's root is generation 1 and its fathers are lettered A, B, ...
constexpr StyleKey kStyleKeyLetteredLineage = 0x57800;
constexpr StyleKey kStyleKeyPersonNotes = 0x56000;
constexpr StyleKey kStyleKeyPersonFacts = 0x61800;
constexpr StyleKey kStyleKeyMarriageNotes = 0x56800;
constexpr StyleKey kStyleKeyMarriageFacts = 0x79000;
constexpr StyleKey kStyleKeyAllPersonValues = 0x75800;  // every value of a multi-valued fact
constexpr StyleKey kStyleKeyAllMarriageValues = 0x79800;

// ---- Documented events (set 38) ----
// Whom: 0 those with documentation, 1 those without, 2 all; what: 0 facts with documentation,
// 1 facts without, 2 all; complete: 1 complete citations, anything else footnote form.
constexpr StyleKey kStyleKeyDocEventsWhom = 0x5c800;
constexpr StyleKey kStyleKeyDocEventsWhat = 0x5d000;
constexpr StyleKey kStyleKeyDocEventsComplete = 0x5d800;

// ---- Bibliography (set 39): 1 the annotated form, anything else the standard one; whether the
// footnotes of citations that name no master source follow, person by person ----
constexpr StyleKey kStyleKeyBibliographyFormat = 0x5e000;
constexpr StyleKey kStyleKeyBibliographyFootnotes = 0x5e800;

// ---- Labels and cards (set 12): blank rows are printed for empty fields ----
constexpr StyleKey kStyleKeyLabelBlankRows = 0x40000;

// ---- Map view (set 50): location labels may overlap ----
constexpr StyleKey kStyleKeyMapLabelsOverlap = 0x85000;

// ---- Titles, footnotes and page numbers ----
constexpr StyleKey kStyleKeyTitleIndividual = 0x4000;  // in the calendar's set: its subtitle
constexpr StyleKey kStyleKeyTitleMarriage = 0x4a800;
constexpr StyleKey kStyleKeyPageNumber = 0x9800;  // the page number is shown
constexpr StyleKey kStyleKeyFootnote = 0xa800;
constexpr StyleKey kStyleKeyAutoTitle = 0xd800;
constexpr StyleKey kStyleKeyFootnoteBox = 0xe000;
constexpr StyleKey kStyleKeyBoundIndividual = 0x22800;
constexpr StyleKey kStyleKeyFirstPage = 0x24000;  // the first page's number
constexpr StyleKey kStyleKeyPrinted = 0x2a000;
constexpr StyleKey kStyleKeyEveryPage = 0x34800;
constexpr StyleKey kStyleKeyBoundMarriage = 0x39800;
// The direct line in a tree's title; the "used" word of the individual lists copied with a set.
constexpr StyleKey kStyleKeyDirectLine = 0x53800;
// A map's labels; in the title dialog: a single map.
constexpr StyleKey kStyleKeyMapLabels = 0x8c800;
// The map's set: the background picture's file name (a text), the events hidden and the labels
// hidden (bits; 0 shows all), and a label's spot, scoped to its place (kind kMapScopePlace, id
// the place's key).
constexpr StyleKey kStyleKeyMapPicture = 0x90800;
constexpr StyleKey kStyleKeyMapEventsHidden = 0x9f000;
constexpr StyleKey kStyleKeyMapLabelsHidden = 0x9f800;
constexpr StyleKey kStyleKeyMapLabelX = 0xa0000;
constexpr StyleKey kStyleKeyMapLabelY = 0xa0800;
// The part of the map picture shown and its scale (a text, app/maps/map_area.h).
constexpr StyleKey kStyleKeyMapArea = 0xa1000;

// ---- Tree and chart layout ----
constexpr StyleKey kStyleKeyBoxFill = 0x5000;
constexpr StyleKey kStyleKeyBorderStyle = 0x5800;
constexpr StyleKey kStyleKeyLineStyle = 0x6000;
constexpr StyleKey kStyleKeyLayout = 0x6800;
constexpr StyleKey kStyleKeyGenerations = 0x7000;
// The calendar's generation count, which its saved view's default name gives.
constexpr StyleKey kStyleKeyGenerationCount = 0x20000;
constexpr StyleKey kStyleKeyLabelRows = 0x7800;
constexpr StyleKey kStyleKeySiblings = 0x8000;
constexpr StyleKey kStyleKeyEmptyBranches = 0x8800;
constexpr StyleKey kStyleKeyBoxShadow = 0xb000;
constexpr StyleKey kStyleKeyConnection = 0xe800;
// Tree types: fit to page 0, custom 1 (boxes may be moved), book 2.
constexpr StyleKey kStyleKeyTreeType = 0xf000;
constexpr StyleKey kStyleKeyBoxStyle = 0x10000;
constexpr StyleKey kStyleKeyLineColor = 0x10800;
constexpr StyleKey kStyleKeyBorderColor = 0x11000;
constexpr StyleKey kStyleKeyBackground = 0x11800;
// The descendant tree as a book, one chart per page (1, boxes fixed), or as one chart (0).
constexpr StyleKey kStyleKeyDescBookLayout = 0x1e000;
constexpr StyleKey kStyleKeyDescArrangement = 0x1e800;
constexpr StyleKey kStyleKeyDuplicates = 0x23000;
constexpr StyleKey kStyleKeyPicturesShown = 0x49000;
// The Photo CD picker's last photo taken and the id of its disc (a text of up to 13 characters).
constexpr StyleKey kStyleKeyPcdLastPhoto = 0x49800;
constexpr StyleKey kStyleKeyPcdDiscId = 0x4a000;
constexpr StyleKey kStyleKeyVariableSize = 0x4b000;
constexpr StyleKey kStyleKeyCenter = 0x4b800;
constexpr StyleKey kStyleKeyAncestors = 0x4e800;
constexpr StyleKey kStyleKeyDescendants = 0x50000;
constexpr StyleKey kStyleKeyOverlapPages = 0x73800;  // page breaks may cut boxes
constexpr StyleKey kStyleKeyColorByGeneration = 0x74000;
constexpr StyleKey kStyleKeyMaleStyle = 0x77000;
constexpr StyleKey kStyleKeyFemaleStyle = 0x77800;
constexpr StyleKey kStyleKeyUnknownStyle = 0x78000;
constexpr StyleKey kStyleKeyNonNatural = 0x80000;  // non-natural relations drawn dashed
constexpr StyleKey kStyleKeyShowAllCompanion = 0x81000;
constexpr StyleKey kStyleKeyShowAll = 0x83000;
constexpr StyleKey kStyleKeyOtherSiblings = 0x9d800;
// Fan charts.
constexpr StyleKey kStyleKeyFanDensityAncestors = 0x63800;
constexpr StyleKey kStyleKeyFanFlipText = 0x65800;
constexpr StyleKey kStyleKeyFanDensityDescendants = 0x76000;
constexpr StyleKey kStyleKeyFanShape = 0x76800;
constexpr StyleKey kStyleKeyFanAngle = 0x64000;   // the fan's sweep in degrees: 90, 180, 360
constexpr StyleKey kStyleKeyFanRotate = 0x65000;  // turn the packed fan to its middle
// With the direct line (kStyleKeyDirectLine 0): the children off the line are shown too.
constexpr StyleKey kStyleKeyLineOthers = 0x54000;
// The box items of a chart: item 0 at sub-index n holds item n's field, item 9 its value.
constexpr StyleKey kStyleKeyItemField = 0x0;
constexpr StyleKey kStyleKeyItemValue = 0x4800;
// The timeline.
constexpr StyleKey kStyleKeyTimelineScale = 0x66000;
constexpr StyleKey kStyleKeyTickEvery = 0x66800;
constexpr StyleKey kStyleKeyFlow = 0x67000;
constexpr StyleKey kStyleKeyEstimated = 0x67800;
constexpr StyleKey kStyleKeyShowEvents = 0x68000;
// A timeline shown in a book differs from the window: adding it tells the user so.
constexpr StyleKey kStyleKeyTimelineBookNotice = 0x78800;
constexpr StyleKey kStyleKeyEventsPlace = 0x68800;
constexpr StyleKey kStyleKeyEventMask = 0x75000;
// Plus an item's number: that name item's "Use married names for females".
constexpr StyleKey kStyleKeyMarriedNames = 0x21000;
// The relationship chain highlighted on a chart: on, its two ends and its colour.
constexpr StyleKey kStyleKeyHighlight = 0x7e000;
constexpr StyleKey kStyleKeyHighlightFirst = 0x7e800;
constexpr StyleKey kStyleKeyHighlightSecond = 0x7f000;
constexpr StyleKey kStyleKeyHighlightColor = 0x7f800;
// The background picture: its attachment (0 for none), shown, tiled, resized, faded.
constexpr StyleKey kStyleKeyBgPicture = 0x7b800;
constexpr StyleKey kStyleKeyBgShow = 0x7c000;
constexpr StyleKey kStyleKeyBgTiled = 0x7c800;
constexpr StyleKey kStyleKeyBgResize = 0x7d000;
constexpr StyleKey kStyleKeyBgFade = 0x7d800;
constexpr StyleKey kStyleKeyPictureB = 0x47800;

// ---- The outline descendant tree (set 9) and the data errors report (set 19) ----
constexpr StyleKey kStyleKeyPrintSpouses = 0xa000;      // 0: spouses are not listed
constexpr StyleKey kStyleKeyFirstGeneration = 0xd000;   // the starting generation number
constexpr StyleKey kStyleKeyIndentChar = 0x35000;       // low byte
constexpr StyleKey kStyleKeyIndentInches = 0x35800;     // float
constexpr StyleKey kStyleKeyRowsPerPerson = 0x36000;    // the most rows an individual's text takes
constexpr StyleKey kStyleKeyBlankLines = 0x36800;       // between individuals
constexpr StyleKey kStyleKeyOnePageWide = 0x37000;      // n page widths wide; 0 the printer's
constexpr StyleKey kStyleKeyLineEveryone = 0x54000;     // the direct line lists everyone on the way
constexpr StyleKey kStyleKeyNameCapitals = 0x55000;     // name capitalization errors
constexpr StyleKey kStyleKeyEmptyDates = 0x55800;       // empty birth and marriage dates
constexpr StyleKey kStyleKeyMultipleSpouses = 0x63000;  // repeated spouses get numbers too

// ---- Stored box positions ----
constexpr StyleKey kStyleKeyStoredPositions = 0x94000;  // moved boxes, list kinds 0-2
constexpr StyleKey kStyleKeyTreeWidth = 0x94800;
constexpr StyleKey kStyleKeyTreeHeight = 0x95000;
constexpr StyleKey kStyleKeyPlacedItems = 0x9a000;  // placed pictures and captions, list kind 3

// ---- Books ----
constexpr StyleKey kStyleKeyCurrentBook = 0x58000;  // set 35
constexpr StyleKey kStyleKeyItemFlags = 0x58800;    // bit 0 odd page, 1 header, 2 footer
constexpr StyleKey kStyleKeyHeaderKind = 0x5f000;
constexpr StyleKey kStyleKeyFooterKind = 0x5f800;
constexpr StyleKey kStyleKeyItemText = 0x60800;     // the text attachment
constexpr StyleKey kStyleKeyPictureRefs = 0x62000;  // the picture reference chain (owned)
constexpr StyleKey kStyleKeyPlaceHolderPages = 0x7b000;
// The book index's columns (0 reads as 2), grouping under surnames and letter headings.
constexpr StyleKey kStyleKeyIndexColumns = 0x62800;
constexpr StyleKey kStyleKeyIndexGroup = 0x7a000;
constexpr StyleKey kStyleKeyIndexLetters = 0x7a800;

// ---- The user's own set (the submitter) ----
constexpr StyleKey kStyleKeyUserFirst = 0x24800;
constexpr StyleKey kStyleKeyUserAddress1 = 0x25000;
constexpr StyleKey kStyleKeyUserAddress2 = 0x25800;
constexpr StyleKey kStyleKeyUserCity = 0x26000;
constexpr StyleKey kStyleKeyUserPhone = 0x26800;
constexpr StyleKey kStyleKeyUserDate = 0x27000;
constexpr StyleKey kStyleKeyUserMiddle = 0x27800;
constexpr StyleKey kStyleKeyUserLast = 0x28000;
constexpr StyleKey kStyleKeyUserState = 0x28800;
constexpr StyleKey kStyleKeyUserZip = 0x29000;
constexpr StyleKey kStyleKeyUserCountry = 0x29800;
constexpr StyleKey kStyleKeyUserEmail = 0x2a800;
// The two opt-ins (numbers): news by e-mail and by post.
constexpr StyleKey kStyleKeyUserEmailOptIn = 0x2f000;
constexpr StyleKey kStyleKeyUserMailOptIn = 0x2f800;

// ---- What copying and stamping a set touch ----
constexpr StyleKey kStyleKeyArray8 = 0x42000;
constexpr StyleKey kStyleKeyArray8Count = 0x42800;
// The custom sort's keys of a column report, an array of 56-byte entries.
constexpr StyleKey kStyleKeyCustomSort = 0x69800;
constexpr StyleKey kStyleKeyGroup61 = 0x61000;
constexpr StyleKey kStyleKeyGroup74 = 0x74800;
constexpr StyleKey kStyleKeyGroup6d = 0x6d800;
constexpr StyleKey kStyleKeyIndA = 0x52800;
constexpr StyleKey kStyleKeyIndB = 0x53000;
constexpr StyleKey kStyleKeyStamp = 0x9b000;
constexpr StyleKey kStyleKeyMarker30 = 0x84800;  // read when a file opens: loads the set's defaults
constexpr StyleKey kStyleKeyMarker32 = 0x99800;
// Style set 13 (pictures): beside kStyleKeyPicturesShown, which there holds the file type chosen
// last in the open dialog, the preview and caption switches of the picture open dialog; and the
// widest caption of a view's placed pictures (a float, inches).
constexpr StyleKey kStyleKeyPicPreview = 0x54800;
constexpr StyleKey kStyleKeyPicShowCaption = 0x83800;
constexpr StyleKey kStyleKeyCaptionMaxWidth = 0x9a800;

// ---- Online publishing (the publishing center's set 53, or the published view's own set) ----
// The privacy and picture options of the home-page wizards' pages (numbers). The individuals
// they include are kStyleKeyGroup (1 everybody, else a group) and the picked multi group
// kStyleKeyGroup61.
constexpr StyleKey kStyleKeyPublishPrivacy = 0x9c800;
constexpr StyleKey kStyleKeyPublishPictures = 0x9d000;

// ---- The Kithseek report (set 41): what the update reminder answered, for the report view's
// next search, which sets it back to 0 (1 after "Update Family File", 2 after "Upgrading Family
// File"), and whether that search goes online (1) or to the name index CDs (0) ----
constexpr StyleKey kStyleKeyKsSearchRequest = 0x8c000;
constexpr StyleKey kStyleKeyKsSearchOnline = 0x64800;
