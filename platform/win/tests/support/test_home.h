// Tests that write settings do so in the config folder CTest gives them ($GENVORA_HOME); run by
// hand, they get a folder of their own instead of a real user's.
#pragma once

void use_test_home();
