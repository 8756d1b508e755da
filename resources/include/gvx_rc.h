/* Constants for .rc files: window, dialog and control styles, dialog answers and key codes, with
   the values the platform layer (platform/win) gives them. Included by the resource compiler's
   preprocessing step only; C++ code takes its constants from platform/win. */
#ifndef GVX_RC_H
#define GVX_RC_H

/* Window styles */
#define WS_OVERLAPPED 0x00000000L
/* The two top bits pick the kind of window, and WS_OVERLAPPED is the absence of both, so a mask
   test can find WS_POPUP or WS_CHILD but not WS_OVERLAPPED. */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* Two bits, WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). A window with only a border already
   has one of them, so a test for a caption must compare against the whole value. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
/* Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP: a control reads 0x00020000
   as the start of a group, a framed top-level window as a minimize box. */
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_CHILDWINDOW WS_CHILD
/* Comes to 0x00CF0000. The parentheses keep the ORs together when the macro stands inside a larger
   expression. */
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
/* Comes to 0x80880000: it holds the border half of WS_CAPTION but not WS_DLGFRAME, so a title bar
   needs WS_CAPTION added. */
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

/* Extended window styles */
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
/* Extended styles are a separate word whose bits overlap the ordinary ones. This value equals
   WS_TABSTOP, so putting it in the ordinary style gives a tab stop instead. */
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L

/* Dialog styles */
#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x0020L
/* The low 16 bits belong to the window's class, so 0x0040 means this only on a dialog; on an edit
   control it is ES_AUTOVSCROLL. */
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_SETFOREGROUND 0x0200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* Edit controls */
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

/* Buttons */
#define BS_PUSHBUTTON 0x0000L
/* Button types up to BS_OWNERDRAW are numbers in the low four bits, not flags, so use just one:
   BS_DEFPUSHBUTTON | BS_CHECKBOX is 1 | 2 = 3, which is BS_AUTOCHECKBOX. */
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_USERBUTTON 0x0008L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
#define BS_LEFTTEXT 0x0020L
#define BS_TEXT 0x0000L
#define BS_ICON 0x0040L
#define BS_BITMAP 0x0080L
#define BS_LEFT 0x0100L
#define BS_RIGHT 0x0200L
/* Both side bits together (0x0100 | 0x0200), so BS_LEFT | BS_RIGHT centres the text. BS_VCENTER is
   built the same way from BS_TOP and BS_BOTTOM. */
#define BS_CENTER 0x0300L
#define BS_TOP 0x0400L
#define BS_BOTTOM 0x0800L
#define BS_VCENTER 0x0C00L
#define BS_PUSHLIKE 0x1000L
#define BS_MULTILINE 0x2000L
#define BS_NOTIFY 0x4000L
#define BS_FLAT 0x8000L

/* Static controls */
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_ICON 0x0003L
#define SS_BLACKRECT 0x0004L
#define SS_GRAYRECT 0x0005L
#define SS_WHITERECT 0x0006L
#define SS_BLACKFRAME 0x0007L
#define SS_GRAYFRAME 0x0008L
#define SS_WHITEFRAME 0x0009L
#define SS_USERITEM 0x000AL
#define SS_SIMPLE 0x000BL
#define SS_LEFTNOWORDWRAP 0x000CL
#define SS_OWNERDRAW 0x000DL
#define SS_BITMAP 0x000EL
/* The type number passes 0x0F here, so it takes five bits: masked with 0x0F, SS_ETCHEDFRAME
   (0x0012) would read as SS_RIGHT (2). The flags begin at SS_NOPREFIX. */
#define SS_ETCHEDHORZ 0x0010L
#define SS_ETCHEDVERT 0x0011L
#define SS_ETCHEDFRAME 0x0012L
#define SS_NOPREFIX 0x0080L
#define SS_NOTIFY 0x0100L
#define SS_CENTERIMAGE 0x0200L
#define SS_RIGHTJUST 0x0400L
#define SS_SUNKEN 0x1000L

/* List boxes */
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
/* Mixes list box bits with window style bits and comes to 0x00A00003, so it brings a border and a
   vertical scroll bar too. */
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

/* Combo boxes */
#define CBS_SIMPLE 0x0001L
/* The three kinds are numbers in the low two bits: CBS_SIMPLE | CBS_DROPDOWN gives 3,
   CBS_DROPDOWNLIST. */
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
/* Not the bit of LBS_HASSTRINGS: 0x0040 on a combo box is CBS_AUTOHSCROLL. The sort bits differ as
   well, so list box styles can't be carried over. */
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L

/* Scroll bars */
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
/* Same value as SBS_TOPALIGN; SBS_VERT decides which edge is meant. The bottom and right pair
   works alike. */
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L
#define SBS_SIZEGRIP 0x0010L

/* Common controls: up-down, tab control and list view */
#define UDS_WRAP 0x0001L
#define UDS_SETBUDDYINT 0x0002L
#define UDS_ALIGNRIGHT 0x0004L
#define UDS_ALIGNLEFT 0x0008L
#define UDS_AUTOBUDDY 0x0010L
#define UDS_ARROWKEYS 0x0020L
#define UDS_HORZ 0x0040L
#define UDS_NOTHOUSANDS 0x0080L
#define TCS_FIXEDWIDTH 0x0400L
#define TCS_FOCUSNEVER 0x8000L
#define TCS_OWNERDRAWFIXED 0x2000L
#define LVS_ICON 0x0000L
/* The view is a number in the low two bits, so REPORT | SMALLICON would be LVS_LIST. Flags start
   at LVS_SINGLESEL. */
#define LVS_REPORT 0x0001L
#define LVS_SMALLICON 0x0002L
#define LVS_LIST 0x0003L
#define LVS_SINGLESEL 0x0004L
#define LVS_SHOWSELALWAYS 0x0008L
#define LVS_SORTASCENDING 0x0010L
#define LVS_SHAREIMAGELISTS 0x0040L
#define LVS_NOSCROLL 0x2000L

/* Dialog answers */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
/* For controls that code never looks up, so many in one dialog may share it. In a 16-bit id field
   it becomes 0xFFFF. */
#define IDC_STATIC (-1)

/* Standard controls of the common dialogs (open and save, print, page set-up, colour, font,
   folder): a template that replaces one of them holds these controls by these ids. */
#define chx1 0x0410
/* Each kind of control counts up from its own base, number n being base + n - 1: psh15 is 0x0400 +
   14 = 0x040E, and stc32 is 0x0440 + 31 = 0x045F. */
#define chx2 0x0411
#define psh1 0x0400
#define psh2 0x0401
#define psh3 0x0402
#define psh15 0x040E
#define pshHelp psh15
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define rad4 0x0423
#define grp1 0x0430
#define grp2 0x0431
#define grp3 0x0432
#define grp4 0x0433
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define stc6 0x0445
#define stc7 0x0446
#define stc8 0x0447
#define stc32 0x045F
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define cmb4 0x0473
#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482
#define edt4 0x0483
#define edt5 0x0484
#define edt6 0x0485
#define edt7 0x0486
/* The common dialogs' own templates, by number in the platform's module. */
#define FILEOPENORD 1536
#define PRINTDLGORD 1538
#define PRNSETUPDLGORD 1539
#define FONTDLGORD 1543
#define PAGESETUPDLGORD 1546
#define COLORDLG 10
#define FOLDERDLGORD 1550

/* Menu item types and states for MENU resources */
#define MFT_STRING 0x0000L
#define MFT_SEPARATOR 0x0800L
#define MFT_RADIOCHECK 0x0200L
#define MFT_RIGHTJUSTIFY 0x4000L
#define MFS_ENABLED 0x0000L
/* Two bits, so compare both. Combined with MFS_CHECKED it gives 0x000B. */
#define MFS_GRAYED 0x0003L
#define MFS_CHECKED 0x0008L
#define MFS_DEFAULT 0x1000L

/* Key codes for accelerator tables */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
/* The Alt key. */
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
/* Page Up; VK_NEXT is Page Down. */
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
/* Function key n is 0x6F + n, so F12 is 0x7B. Accelerator entries using these codes need VIRTKEY:
   as a character, 0x70 is the letter "p". */
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

#endif
