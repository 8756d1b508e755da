// The program's folders on this system.
//
// Data folder: the program's own read-only files (resource packs, templates, help, data files),
// standing where the program folder stood. It is $GENVORA_DATA when set, else a folder named
// "data" beside the executable when there is one (an installed program), else the data folder
// of the build the program came from. Its files are found without regard to case.
//
// Config folder: the user's settings (GVX.INI, the registry file). It is $GENVORA_HOME when set,
// else $XDG_CONFIG_HOME/genvora, else ~/.config/genvora.
#pragma once

#include <string>
#include <string_view>

// The folder paths, without a trailing '/'.
std::string data_folder();
std::string config_folder();
// The user's documents folder, where the program proposes to keep files the user makes: the
// desktop's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), else ~/Documents when it
// exists, else the home folder.
std::string documents_folder();
// Creates the config folder (and its parents, private to the user) when missing.
bool ensure_config_folder();

// The full path of the data folder's file at `relative` ('/' or '\' between folders), each part
// matched without regard to case; empty when there is no such file or folder.
std::string find_data_file(std::string_view relative);

// The running program's file.
std::string executable_path();

// Creates a folder and its missing parents with the given mode; true when it exists afterwards.
bool make_folders(const std::string& path, unsigned mode);
// Makes `path` a folder of this user alone: creates it (mode 0700) when missing, and answers
// false unless it is a real folder (not a link) owned by the user; closes it to others.
bool make_private_folder(const std::string& path);
