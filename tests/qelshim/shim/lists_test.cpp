#include "shim_fixture.h"
#include "support/list_ends.h"

namespace {

class Requirements : public ShimTest {
protected:
    Requirements() { layout(); }

    static std::string head(const std::string& lastTitle) {
        return "<listhead>" + labelled("listheader", {"", "", "[438]", lastTitle}) + "</listhead>";
    }

    static std::string groups(const std::string& required, const std::string& optional) {
        return "<listgroup id='0'><listrowcolumn label='[431]'/>" + required +
               "</listgroup><listgroup id='1'><listrowcolumn label='[430]'/>" + optional + "</listgroup>";
    }

    const std::string firstRows =
        groups(listRow("0", {"1", "X", "A", "[431] ([432])"}) + listRow("2", {"3", "O", "C", "[439]"}),
               listRow("1", {"2", "!", "B", "[430] ([433])"}));
};

TEST_F(Requirements, AListIsMirroredAndShownInTwoGroups) {
    RequirementListMsg list = threeRequirements();
    list.TimeLimit = -5;
    list.NagOption = 7;
    list.DomainTag = "d";
    EXPECT_EQ(call(&IQelApiCB::PostureNotification, list), -2);
    EXPECT_THAT(
        host.take(),
        ElementsAre(mirror("apilog",
                           "<posturenotification timelimit='-5' nagoption='1' domaintag='d' itemcount='3'/>"
                           "<postureitem step='10' name='A' desc='a' required='1' manual='0' complete='0'/>"
                           "<postureitem step='20' name='B' desc='b' required='0' manual='1' complete='0'/>"
                           "<postureitem step='30' name='C' desc='c' required='1' manual='1' complete='1'/>"),
                    update(label("rem_grace_time_remaining_label", "[413]", kOn) +
                               timer("rem_grace_time_remaining", "-5", kOn) + label("rem_status_text", "1 [421]", kOn) +
                               label("rem_description", "[408]", kOn) +
                               "<outlinelistbox id='rem_req_list_items' updaterows='false' selected_row='-1' "
                               "num_columns='4'>" +
                               head("[418]") + firstRows + "</outlinelistbox>",
                           "tag='rem_update' T")));

    list.TimeLimit = 1;
    EXPECT_THAT(screensOf(&IQelApiCB::PostureNotification, list),
                ElementsAre(HasSubstr(label("rem_grace_time_remaining_label", "[413]", kOn) +
                                      timer("rem_grace_time_remaining", "1", kOn))));
}

TEST_F(Requirements, AnEmptyListBlanksThePanel) {
    call(&IQelApiCB::PostureNotification, threeRequirements());
    status({.Status = 1, .StepNumber = 10});
    EXPECT_THAT(
        screensOf(&IQelApiCB::PostureNotification, {}),
        ElementsAre(update(label("rem_req_active_name", " ", kOn) + label("rem_req_active_desc", " ", kOn) +
                               label("rem_grace_time_remaining_label", "[413]", kOff) +
                               timer("rem_grace_time_remaining", "0", kOff) + label("rem_status_text", "[422]", kOn) +
                               label("rem_description", "[408]", kOff) +
                               "<outlinelistbox id='rem_req_list_items' updaterows='false' selected_row='-1' "
                               "num_columns='4'>" +
                               head("[418]") + "</outlinelistbox>",
                           "tag='rem_update' T")));
    EXPECT_TRUE(log.has(RK_WARN, "Clearing Posture List."));
}

TEST_F(Requirements, AStepMakesItsRowActive) {
    call(&IQelApiCB::PostureNotification, threeRequirements());
    const auto panel = [](const std::string& name, const std::string& description) {
        return label("rem_req_active_title", "[409]", kOn) + label("rem_req_active_desc_title", "[410]", kOn) +
               label("rem_req_active_name", name, kOn) + label("rem_req_active_desc", description, kOn) +
               button("rem_req_active_not_launch_btn", "[435]", kOff) + button("rem_retry_btn", "[427]", kOff);
    };
    const std::string box = "<outlinelistbox id='rem_req_list_items' updaterows='false' selected_row=";

    const std::vector<std::string> manual = status({.Status = 1, .StepNumber = 10});
    EXPECT_THAT(manual, Not(Contains(window("show='true'"))));
    EXPECT_THAT(lastOf(manual), HasSubstr(panel("A   ([431])", "a") + label("rem_req_active_action", "[432]", kOn) +
                                          button("rem_req_active_skip_btn", "[436]", kOff) +
                                          button("rem_req_active_start_btn", "[434]", kOff) + box + "'0'"));

    const std::vector<std::string> automatic = status({.Status = 2, .StepNumber = 20});
    EXPECT_EQ(firstOf(automatic), window("show='true'"));
    EXPECT_THAT(lastOf(automatic),
                HasSubstr(panel("B   ([430])", "b") + button("rem_req_active_start_btn", "[434]", kGrey) +
                          button("rem_req_active_skip_btn", "[436]", kGrey) +
                          label("rem_req_active_action", "[433]", kOff) + box + "'1'"));
    for (const auto& [number, state] : {std::pair{3, kGrey}, {1, kOn}}) {
        EXPECT_THAT(lastOf(status({.Status = number, .StepNumber = 20})),
                    HasSubstr(button("rem_req_active_start_btn", "[434]", state) +
                              button("rem_req_active_skip_btn", "[436]", state)));
    }

    EXPECT_THAT(
        lastOf(status({.Status = 1, .StepNumber = 30})),
        HasSubstr(button("rem_req_active_start_btn", "[434]", kOn) + button("rem_req_active_skip_btn", "[436]", kOff)));
    for (const StepStatusMsg& noNews : {StepStatusMsg{.Status = 1, .StepNumber = 30},
                                        {.Status = 10, .StepNumber = 30},
                                        {.Status = 11, .StepNumber = 30},
                                        {.Status = 1, .StepNumber = 99}}) {
        EXPECT_THAT(lastOf(status(noNews)), Not(HasSubstr("rem_req_list_items")));
    }
}

TEST_F(Requirements, EachStepStatusHasItsGlyphAndText) {
    call(&IQelApiCB::PostureNotification, threeRequirements());
    const std::string oneToDo = label("rem_status_text", "1 [421]", kOn) + label("rem_description", "[408]", kOn);
    // Only the met row leaves no required update to do.
    const std::string noneToDo = label("rem_status_text", "[422]", kOn) + label("rem_description", "[408]", kOff);
    const struct {
        int32_t number;
        const char *glyph, *text;
        const std::string& summary;
    } cases[] = {
        {1, "X", "[441]", oneToDo},  {2, "@", "[440]", oneToDo}, {3, "@", "[442]", oneToDo},
        {4, "O", "[439]", noneToDo}, {9, "!", "[448]", oneToDo}, {7, "X", "[431] ([432])", oneToDo},
    };
    for (const auto& [number, glyph, text, summary] : cases) {
        EXPECT_THAT(
            lastOf(status({.Status = number, .StepNumber = 10})),
            HasSubstr(listRow("0", {"1", glyph, "A", text}) + listRow("2", {"3", "O", "C", "[439]"}) +
                      "</listgroup><listgroup id='1'><listrowcolumn label='[430]'/>" +
                      listRow("1", {"2", "!", "B", "[430] ([433])"}) + "</listgroup></outlinelistbox>" + summary));
    }
    // An optional row that is missing is marked as such, whatever its status.
    const std::tuple<int32_t, const char*, const char*> optional[] = {
        {1, "!", "[441]"}, {2, "@", "[440]"}, {7, "!", "[430] ([433])"}};
    for (const auto& [number, glyph, text] : optional) {
        EXPECT_THAT(lastOf(status({.Status = number, .StepNumber = 20})),
                    HasSubstr(listRow("1", {"2", glyph, "B", text})));
    }
}

TEST_F(Requirements, TheEndOfAStepClosesItsQuestion) {
    call(&IQelApiCB::PostureNotification, threeRequirements());
    const std::tuple<int32_t, int32_t, bool> cases[] = {{2, 10, false}, {4, 10, true}, {9, 10, true}, {5, -1, true}};
    for (const auto& [number, step, closes] : cases) {
        call(&IQelApiCB::PopupNotification, popupRequest(0, "Go?", {{1, "Yes"}}));
        EXPECT_THAT(status({.Status = number, .StepNumber = step}), Contains(disposed("custom_popup")).Times(closes));
    }
}

TEST_F(Requirements, TheReportHasNoSelectionAndDescribesRowsInANotification) {
    EXPECT_EQ(call(&IQelApiCB::ReportNotification, threeRequirements()), -2);
    const std::string box = "<outlinelistbox id='system_check_listbox' updaterows='false' num_columns='4'>";
    EXPECT_THAT(host.take(),
                ElementsAre(mirror("apilog",
                                   "<reportnotification timelimit='0' nagoption='0' domaintag='' itemcount='3'/>"
                                   "<reportitem step='10' name='A' desc='a' required='1' manual='0' complete='0'/>"
                                   "<reportitem step='20' name='B' desc='b' required='0' manual='1' complete='0'/>"
                                   "<reportitem step='30' name='C' desc='c' required='1' manual='1' complete='1'/>"),
                            update(box + head("[418]") + firstRows + "</outlinelistbox>", "tag='rem_update' T")));

    // On the wire only 0 means yes.
    const RequirementListMsg negative{.Items = {{.id = 5, .enforce = -1, .manual = -1, .status = -1, .name = "D"}}};
    EXPECT_THAT(screensOf(&IQelApiCB::ReportNotification, negative),
                ElementsAre(update(box + head("[418]") + "<listgroup id='1'><listrowcolumn label='[430]'/>" +
                                       listRow("0", {"1", "!", "D", "[430] ([432])"}) + "</listgroup></outlinelistbox>",
                                   "tag='rem_update' T")));

    RequirementListMsg optionalOnly{.Items = {threeRequirements().Items[1]}};
    const std::string described =
        "<listgroup id='1'><listrowcolumn label='[430]'/>" + listRow("0", {"1", "!", "B", "b"});
    shim.SetLaunchMode(kLaunchModeWebAgent);
    EXPECT_THAT(
        screensOf(&IQelApiCB::ReportNotification, optionalOnly),
        ElementsAre(update(box + head("[418]") + described + "</listgroup></outlinelistbox>", "tag='rem_update' T")));
    shim.SetLaunchMode(kLaunchModeAgent);
    call(&IQelApiCB::SetNotificationData, {});
    EXPECT_THAT(
        screensOf(&IQelApiCB::ReportNotification, optionalOnly),
        ElementsAre(update(box + head("[596]") + described + "</listgroup></outlinelistbox>", "tag='rem_update' T")));

    EXPECT_THAT(screensOf(&IQelApiCB::ReportNotification, {}),
                ElementsAre(update(box + head("[596]") + "</outlinelistbox>", "tag='rem_update' T")));
    EXPECT_TRUE(log.has(RK_WARN, "Clearing Posture Report."));
}

TEST(RequirementRows, AreCountedByTheirKind) {
    RequirementRowList list;
    list.Append({.id = 1, .automatic = true});
    list.Append({});
    list.Append({});
    EXPECT_EQ(list.CountAutomatic(), 1u);
    EXPECT_EQ(list.CountManual(), 2u);
    EXPECT_EQ(list.RowAt(3), nullptr);
}

TEST(RequirementRows, AreFoundAndReplacedByTheirId) {
    RequirementRowList list;
    list.Append({.id = 1, .name = "first"});
    list.Append({.id = 2});
    list.Append({.id = 2, .name = "never found"});
    EXPECT_EQ(list.IndexOfActive(), -1);
    list.activeId = 2;
    EXPECT_EQ(list.IndexOfActive(), 1);
    list.activeId = 3;
    EXPECT_EQ(list.IndexOfActive(), -1);

    EXPECT_TRUE(list.UpdateById({.id = 2, .name = "second"}));
    EXPECT_FALSE(list.UpdateById({.id = 3, .name = "third"}));
    EXPECT_EQ(list.FindById(2)->name, "second");
    const auto named = [](const char* name) { return testing::Field(&RequirementRow::name, name); };
    EXPECT_THAT(list.rows, ElementsAre(named("first"), named("second"), named("never found")));
    EXPECT_EQ(list.FindById(3), nullptr);
}

using Statistics = ShimTest;

TEST_F(Statistics, ThreeStatusesOnlyFillARow) {
    const std::string id = "stat_outlinelistbox";
    EXPECT_THAT(status({.Status = 12, .Description1 = "caf\xE9"}), ElementsAre(statistics(id, server("caf\xC3\xA9"))));
    EXPECT_THAT(status({.Status = 12}),
                ElementsAre(statistics(id, compliance(listRow("stat_id_current_status", {"[461]", "[458]"}) +
                                                      listRow("stat_id_acceptable_usage_policy", {"[476]", "[171]"})) +
                                               server(" "))));
    EXPECT_THAT(status({.Status = 13, .Description1 = "4.3"}),
                ElementsAre(statistics(id, compliance(listRow("stat_id_module_version", {"[464]", "4.3"})))));
    EXPECT_THAT(status({.Status = 14}),
                ElementsAre(statistics(id, compliance(listRow("stat_id_last_check", {"[466]", "[33]"}))),
                            overview("", "[33]")));

    status({.Status = 14, .Description1 = "noon"});
    EXPECT_THAT(status({.Phase = 3}), Contains(overview("<listrowcolumn label='[403] ([455])'/>", "noon")));
}

TEST_F(Statistics, TheCountsComeFromTheRemediationOrElseTheReport) {
    const auto at = [](int32_t number, int32_t compliant, int32_t phase, int32_t step = -1) {
        return StepStatusMsg{.Status = number, .Compliant = compliant, .Phase = phase, .StepNumber = step};
    };
    call(&IQelApiCB::ReportNotification, threeRequirements());
    const struct {
        StepStatusMsg record;
        std::string text, required, optional;
    } fromTheReport[] = {
        {at(5, 0, 0), "[458]", "", ""},   {at(5, 0, 1), "[458]", "", ""},         {at(5, 0, 3), "[455]", "", ""},
        {at(5, 0, 4), "[458]", "", ""},   {at(5, 3, 2), "[455]", "[33]", "[33]"}, {at(4, 3, 0), "[458]", "1", "1"},
        {at(5, 1, 2), "[456]", "1", "1"}, {at(5, 4, 0), "[458]", "1", "1"},
    };
    for (const auto& [record, text, required, optional] : fromTheReport) {
        EXPECT_THAT(status(record), Contains(counts(text, required, optional)))
            << record.Status << ' ' << record.Compliant << ' ' << record.Phase;
    }

    // The first step makes the remediation's list the one that counts, whatever its status.
    call(&IQelApiCB::PostureNotification, {.Items = {threeRequirements().Items[2]}});
    EXPECT_THAT(status(at(5, 0, 0)), Contains(counts("[458]", "1", "1")));
    EXPECT_THAT(status(at(5, 0, 0, 0)), Contains(counts("[458]", "[365]", "[365]")));
    call(&IQelApiCB::PostureNotification, threeRequirements());
    EXPECT_THAT(status(at(4, 2, 0, 20)), Contains(counts("[455]", "1", "[365]")));
}

TEST_F(Statistics, ProductsAreListedAfterTheModuleVersionAndTheMirror) {
    const std::string box = "<listbox id='av_as_listbox' updaterows='false' num_columns='5'><listhead>" +
                            labelled("listheader", {"[467]", "[468]", "[470]", "[471]", "[472]"}) + "</listhead>";
    const ProductInfo product{.name = "n", .version = "v", .feature = "f", .def_version = "dv", .def_date = "dd"};
    const std::string cells = labelled("listitem", {"n", "f", "v", "dv", "dd"});
    const std::string item = "<avasitem name='n' type='f' ver='v' defver='dv' defdate='dd'/>";

    call(&IQelApiCB::AvAsListNotification, {"4.3", {product, product}});
    EXPECT_THAT(
        host.take(),
        ElementsAre(statistics("stat_outlinelistbox", compliance(listRow("stat_id_module_version", {"[464]", "4.3"}))),
                    mirror("apilog", "<avaslistnotification vorlaneversion='4.3' itemcount='2'/>" + item + item),
                    update(box + "<listrows><listrow id='id_avas_row_0'>" + cells +
                           "</listrow><listrow id='id_avas_row_1'>" + cells + "</listrow></listrows></listbox>")));
    EXPECT_THAT(screensOf(&IQelApiCB::AvAsListNotification, {}), ElementsAre(update(box + "</listbox>")));
}

}  // namespace
