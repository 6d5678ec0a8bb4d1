#pragma once
// The program's identification texts. The credit, affiliation and contact
// texts name this project in general words.

constexpr const char* PROGRAM_NAME = "KOVRAMEL";
// The name the program is run by, in the version line and in messages on standard error.
constexpr const char* COMMAND_NAME = "kovramel";
constexpr const char* PRODUCT_TITLE = "Vernaluxis: LAD-Regression";
constexpr const char* VERSION_TEXT = "1.6";
constexpr const char* RELEASE_DATE = "10-Oct-95";

constexpr const char* CREDIT_TEXT = " by the kovramel maintainers";
constexpr const char* AFFILIATION_TEXT = "The kovramel project, free software";
constexpr const char* CONTACT_TEXT = "Contact: see the README of the kovramel project";
// Who made the system, in the title line of every report page.
constexpr const char* REPORT_CREDIT_TEXT = "the kovramel project maintainers (see README)";
