/*
 * Turns a hand-written table of identifiers, positions, sizes and texts into the read-only
 * vertebra records that the chart draws and selects from. The region is derived from the
 * identifier, and colour and header offset then follow from the region; image names are also built
 * from the identifier, while the rest is copied from the row. The list is built once, on the first
 * request, and lookups hand out pointers into that one list. Row order matters beyond this table:
 * the scene makes its glows and hit areas in the same order, and a selection turns a record's
 * position in the list into the index of its glow.
 */
#include "spine/vertebra_catalogue.h"

#include <stdexcept>

#include "platform/core/fatal_error.h"

namespace vl {

namespace {

// One line of the catalogue as written below; vertebrae() turns it into a Vertebra.
struct Row {
    // The key of the row: it picks the region, names both image files and is what a tap on the hit
    // area passes to selectVertebra. It must be non-null, non-empty and unique. With a duplicate,
    // findVertebra would return the first match, so a tap on the second area would select the
    // first record.
    const char* identifier;
    // Kept apart from the identifier: lookups, region and file names never read it, so a change of
    // label affects none of them.
    const char* label;
    // Written by hand because the region can't supply it: Sacrum and Coccyx share the sacral
    // region, and so its colour, but carry different headers. A new row needs a header that agrees
    // with the region regionOf will give it.
    const char* header;
    // The centre is measured from an origin within the spine, with negative dy towards the head:
    // C1 has -271 and Coccyx 267. The scene passes it through spineToGroup before placing the
    // glow, so these are not group coordinates. Neighbouring glows overlap, as C1 and C2 are 51
    // high but their centres only 17 apart; that doesn't show because a selection clears the other
    // glows first.
    int glowWidth, glowHeight, glowDx, glowDy;
    // Uses the same origin as the glow, but gives the top-left corner instead of the centre, and
    // the rotation turns about that corner, clockwise when positive. Areas may overlap slightly:
    // C5 starts at -208 and is 20 high, so it reaches -188, while C6 starts at -190. The later row
    // lies on top and is offered such a tap first, so reordering rows changes who gets it.
    int hitDx, hitDy, hitWidth, hitHeight, hitRotation;
    // The paragraph offset is signed: L2 uses -10, so code that reads it must not assume zero or
    // more.
    int wrapWidth, paragraphOffset;
    // Adjacent literals are joined with nothing between them, so each piece that ends between two
    // words needs its own trailing space. The separate piece with the newlines divides the text
    // into its two paragraphs.
    const char* explanation;
};

// Columns: identifier, label, header, glow size (w, h), glow centre (dx, dy), hit area
// top-left (dx, dy), hit area size (w, h), rotation in degrees, wrap width, paragraph
// offset, explanation. Catalogue order is the order of the rows.
// clang-format off
const Row kRows[] = {
    {"C1", "C1", "CERVICAL SPINE", 104, 51, -27, -271, -40, -284, 60, 20, 0, 30, 0,
     "The first cervical vertebra, the atlas, carries the weight of your head. Nerves at "
     "this level help serve the blood supply to the head, the pituitary gland, the scalp, "
     "the facial bones, the brain, the inner and middle ear and the sympathetic nervous "
     "system."
     " \n \n "
     "Pressure here may bring headaches, dizziness, sleeplessness and nervousness. Care "
     "of C1 can help relieve them; a sudden, severe headache needs a doctor."},
    {"C2", "C2", "CERVICAL SPINE", 104, 51, -23, -254, -40, -264, 60, 18, 0, 34, 20,
     "The second cervical vertebra, the axis, lets your head turn from side to side. Its "
     "nerves help serve the eyes, the optic and auditory nerves, the sinuses and the "
     "bones behind the ears."
     " \n \n "
     "When these nerves are under pressure, you may notice allergies, sinus trouble, eye "
     "strain or earache. Chiropractic care of C2 can help relieve such complaints. Sudden "
     "changes in sight or hearing always need a doctor."},
    {"C3", "C3", "CERVICAL SPINE", 104, 51, -18, -238, -32, -246, 60, 20, 0, 30, 30,
     "Nerves leaving the spine at C3 help serve the cheeks, the outer ear, the teeth, the "
     "bones of the face and the trifacial nerve."
     " \n \n "
     "Pressure on these nerves may bring nerve pain such as neuralgia or neuritis, and "
     "can show in the skin as acne, pimples or eczema. Gentle care of C3 can help relieve "
     "these complaints."},
    {"C4", "C4", "CERVICAL SPINE", 104, 51, -17, -219, -32, -226, 60, 18, 0, 34, 25,
     "The nerves at C4 help serve the nose, the lips, the mouth and the Eustachian tube, "
     "the small channel that links the middle ear with the back of the throat."
     " \n \n "
     "Pressure on them may go along with a runny nose, hay fever, swollen adenoids or a "
     "feeling of fullness in the ears. Care of C4 can help relieve these complaints and "
     "let you breathe more freely. "},
    {"C5", "C5", "CERVICAL SPINE", 104, 51, -1, -197, -32, -208, 60, 20, 0, 34, 20,
     "Nerves at the level of C5 help serve the vocal cords, the glands of the neck and "
     "the pharynx at the back of the throat."
     " \n \n "
     "When these nerves are irritated, you may notice laryngitis, hoarseness or a sore "
     "throat that keeps coming back. Care of C5 can help relieve these complaints. A sore "
     "throat with fever or trouble swallowing should be seen by a doctor."},
    {"C6", "C6", "CERVICAL SPINE", 104, 51, -6, -180, -32, -190, 60, 22, 6, 34, 20,
     "The nerves at C6 help serve the muscles of the neck, the shoulders and the tonsils."
     " \n \n "
     "Pressure on these nerves may bring a stiff neck, pain in the upper arm, tonsillitis "
     "or a chronic cough. Gentle adjustment of C6 can help relieve these complaints and "
     "free the movement of your neck."},
    {"C7", "C7", "CERVICAL SPINE", 104, 51, -14, -155, -40, -171, 60, 19, 10, 34, 20,
     "C7 is the large bump you can feel at the base of your neck. Its nerves help serve "
     "the thyroid gland, the muscles of the shoulders and the elbows."
     " \n \n "
     "Pressure here may play a part in thyroid conditions, bursitis and colds, and in "
     "stiffness of the shoulders. Care of C7 can help relieve these complaints, together "
     "with any treatment your doctor gives for the thyroid."},
    {"T1", "T1", "THORACIC SPINE", 104, 51, -3, -137, -45, -151, 60, 19, 10, 34, 42,
     "The first thoracic vertebra sits where the neck meets the upper back. Its nerves "
     "help serve the lower arms, the wrists, the hands and fingers, the esophagus and the "
     "trachea."
     " \n \n "
     "Pressure on these nerves may bring asthma, a cough, shortness of breath, or pain "
     "and tingling in the lower arms and hands. Care of T1 can help relieve these "
     "complaints."},
    {"T2", "T2", "THORACIC SPINE", 104, 51, -9, -119, -50, -131, 60, 19, 10, 34, 20,
     "Nerves at the level of T2 help serve the heart, including its valves and covering, "
     "and the arteries close to it."
     " \n \n "
     "Pressure on these nerves may play a part in heart and chest conditions. Care of T2 "
     "can help relieve such complaints and support your general wellbeing. Chest pain is "
     "always urgent: call emergency services or see a doctor at once."},
    {"T3", "T3", "THORACIC SPINE", 104, 51, -12, -100, -59, -113, 60, 19, 10, 34, 20,
     "The nerves at T3 help serve the lungs, the bronchial tubes, the pleura that lines "
     "the chest, the chest itself and the breast."
     " \n \n "
     "Pressure on them may leave you more prone to bronchitis, pleurisy, congestion, "
     "influenza or pneumonia. Care of T3 can help relieve these complaints and ease your "
     "breathing, but it doesn\u2019t replace your doctor\u2019s treatment of an infection."},
    {"T4", "T4", "THORACIC SPINE", 104, 51, -19, -82, -64, -94, 60, 19, 8, 34, 20,
     "Nerves leaving the spine at T4 help serve the gallbladder and the common duct that "
     "carries bile from the liver and gallbladder into the intestine."
     " \n \n "
     "Pressure on these nerves may go along with gallbladder conditions, jaundice and "
     "shingles. Care of T4 can help relieve these complaints. Yellowing of the skin or "
     "eyes needs a doctor promptly."},
    {"T5", "T5", "THORACIC SPINE", 104, 51, -22, -63, -66, -74, 60, 17, 7, 34, 40,
     "The nerves at T5 help serve the liver, the solar plexus and the blood, and so play "
     "a part in your circulation."
     " \n \n "
     "Pressure on them may be linked with liver conditions, fevers, blood pressure "
     "problems, poor circulation and arthritis. Care of T5 can help relieve these "
     "complaints."},
    {"T6", "T6", "THORACIC SPINE", 104, 51, -25, -45, -66, -56, 60, 17, 6, 34, 15,
     "Nerves at the level of T6 help serve the stomach and play a part in how well you "
     "digest your food."
     " \n \n "
     "Pressure on these nerves may bring stomach troubles such as indigestion, dyspepsia, "
     "a nervous stomach or heartburn. Care of T6 can help relieve these complaints and "
     "make meals more comfortable again. "},
    {"T7", "T7", "THORACIC SPINE", 104, 51, -25, -26, -66, -38, 60, 17, 6, 30, 40,
     "The nerves at T7 help serve the pancreas, which aids digestion and balances blood "
     "sugar, and the duodenum, the first part of the small intestine."
     " \n \n "
     "Pressure on these nerves may be linked with ulcers and gastritis. Care of T7 can "
     "help relieve these complaints, together with the advice of your doctor."},
    {"T8", "T8", "THORACIC SPINE", 104, 51, -28, -8, -66, -18, 60, 17, 3, 34, 80,
     "Nerves at the level of T8 help serve the spleen, which filters the blood and fights "
     "infection."
     " \n \n "
     "Pressure on these nerves may go along with lowered resistance, so that you catch "
     "colds and other infections easily. Care of T8 can help relieve this."},
    {"T9", "T9", "THORACIC SPINE", 104, 51, -28, 12, -66, 2, 60, 19, 0, 34, 30,
     "The nerves at T9 help serve the adrenal glands, also called the suprarenal glands, "
     "which sit on top of the kidneys and make the hormones of the body\u2019s stress "
     "response."
     " \n \n "
     "Pressure on these nerves may be linked with allergies and hives. Care of T9 can "
     "help relieve these complaints and calm the skin."},
    {"T10", "T10", "THORACIC SPINE", 104, 51, -20, 36, -70, 24, 60, 23, -5, 34, 30,
     "Nerves leaving the spine at T10 help serve the kidneys, which filter the blood and "
     "keep its water and salts in balance."
     " \n \n "
     "Pressure on these nerves may play a part in kidney troubles, hardening of the "
     "arteries, chronic tiredness, nephritis and pyelitis. Care of T10 can help relieve "
     "these complaints, alongside the care of your doctor."},
    {"T11", "T11", "THORACIC SPINE", 104, 51, -20, 58, -65, 50, 60, 21, -7, 34, 30,
     "The nerves at T11 help serve the kidneys and the ureters, the two tubes that carry "
     "urine from the kidneys down to the bladder."
     " \n \n "
     "Pressure on these nerves may show in the skin, as acne, pimples, eczema or boils, "
     "and in other skin conditions. Care of T11 can help relieve these complaints."},
    {"T12", "T12", "THORACIC SPINE", 104, 51, -20, 79, -61, 72, 60, 21, -7, 34, 30,
     "Nerves at the level of T12 help serve the small intestines, where most of your food "
     "is absorbed, and the circulation of the lymph."
     " \n \n "
     "Pressure on these nerves may be linked with gas pains, rheumatism and, in some "
     "people, sterility. Care of T12 can help relieve these complaints; questions about "
     "fertility are best discussed with your doctor as well."},
    {"L1", "L1", "LUMBAR SPINE", 104, 51, -13, 100, -55, 93, 60, 21, -6, 34, 35,
     "The nerves at L1 help serve the large intestines, or colon, and the inguinal rings, "
     "the openings in the lower belly wall through which hernias can push."
     " \n \n "
     "Pressure on these nerves may be linked with constipation, colitis, diarrhea, "
     "dysentery and some hernias. Care of L1 can help relieve these complaints."},
    {"L2", "L2", "LUMBAR SPINE", 104, 51, -6, 122, -55, 114, 60, 23, -4, 32, -10,
     "The second lumbar vertebra sits in the small of the back. Nerves leaving the spine "
     "at this level help serve the appendix, the abdomen and the upper leg, including the "
     "front of the thigh."
     " \n \n "
     "Pressure on these nerves may be linked with cramps, varicose veins and difficult "
     "breathing, and with aching or weakened upper legs. Chiropractic care of L2 can help "
     "relieve these complaints. Sudden severe belly pain is different: it can signal "
     "appendicitis and needs a doctor immediately."},
    {"L3", "L3", "LUMBAR SPINE", 104, 51, -6, 148, -52, 137, 60, 23, -2, 34, 0,
     "The nerves at L3 help serve the sex organs, the uterus, the bladder and the knees."
     " \n \n "
     "Pressure on these nerves may be linked with bladder troubles, bed wetting, painful "
     "or irregular periods and knee pains. Care of L3 can help relieve these complaints, "
     "alongside the care of your doctor."},
    {"L4", "L4", "LUMBAR SPINE", 104, 51, -6, 173, -52, 160, 60, 27, -1, 34, 10,
     "Nerves at the level of L4 help serve the prostate gland, the muscles of the lower "
     "back and the sciatic nerve, which runs from the lower back down through the buttock "
     "into the leg."
     " \n \n "
     "Pressure on these nerves may bring sciatica, lumbago, backaches and difficult, "
     "painful or frequent urination. Care of L4 can help relieve these complaints and get "
     "you moving more freely."},
    {"L5", "L5", "LUMBAR SPINE", 104, 51, -30, 200, -58, 185, 60, 24, 10, 30, 20,
     "The fifth lumbar vertebra is the lowest bone of the lower back. Its nerves help "
     "serve the lower legs, the ankles and the feet."
     " \n \n "
     "Pressure on these nerves may bring poor circulation in the legs, swollen or weak "
     "ankles, cold feet, weak legs and leg cramps. Care of L5 can help relieve these "
     "complaints."},
    {"Sacrum", "", "SACRUM", 104, 81, -30, 232, -72, 210, 72, 36, 10, 34, 30,
     "The sacrum is the triangle of fused bones at the base of the spine that joins the "
     "two hip bones. Its nerves help serve the hip bones and the buttocks."
     " \n \n "
     "Pressure here may be linked with sacroiliac conditions, in the joints between the "
     "sacrum and the pelvis, and with curvatures of the spine. Care of the sacrum can "
     "help relieve these complaints. "},
    {"Coccyx", "", "COCCYX", 118, 81, -47, 267, -82, 246, 72, 46, 10, 34, 10,
     "The coccyx, or tailbone, is the small bone at the very end of the spine. The nerves "
     "around it help serve the rectum and the anus."
     " \n \n "
     "Pressure on these nerves may be linked with hemorrhoids, itching and pain at the "
     "end of the spine when you sit. Care of the coccyx can help relieve these "
     "complaints. Any bleeding from the bottom should be checked by a doctor."},
};
// clang-format on

Region regionOf(const std::string& identifier) {
    // The first letter settles the region, except for C. front() requires a non-empty identifier.
    switch (identifier.front()) {
        // Cervical vertebrae and the coccyx share the letter C, so the whole identifier is
        // compared here. Without this test Coccyx would get the cervical colour.
        case 'C': return identifier == "Coccyx" ? Region::sacral : Region::cervical;
        case 'T': return Region::thoracic;
        case 'L': return Region::lumbar;
        // Sacrum arrives here, and so would an identifier with any other first letter, without an
        // error. A new row outside the C, T and L series is therefore sacral unless a case is
        // added.
        default: return Region::sacral;
    }
}

// Yields one record per row, in row order. Nothing is sorted, merged or checked for duplicates, so
// the table itself must be right.
std::vector<Vertebra> buildCatalogue() {
    std::vector<Vertebra> out;
    out.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        // Filled member by member: with an aggregate initialiser GCC's -O2 warns, wrongly,
        // that a string of the symptom image may be used uninitialised.
        Vertebra v;
        v.identifier = row.identifier;
        // Must come before the colour and the header offset, which both read v.region. For T4 this
        // gives thoracic, hence the colour {56, 138, 168} and the thoracic header offset.
        v.region = regionOf(row.identifier);
        v.vertebraLabel = row.label;
        v.regionHeader = row.header;
        // The file name depends on the exact spelling and case of the identifier: C1 gives
        // SpineGlow/C1_glow.png. The braces fill image, size and centre by position, so reordering
        // those members would silently swap size and centre if their types allow it.
        v.glow = {std::string("SpineGlow/") + row.identifier + "_glow.png",
                  {row.glowWidth, row.glowHeight},
                  {row.glowDx, row.glowDy}};
        // Filled by position as corner, size, rotation: C6 becomes {{-32, -190}, {60, 22}, 6}.
        v.hitArea = {{row.hitDx, row.hitDy}, {row.hitWidth, row.hitHeight}, row.hitRotation};
        // makeSymptomImage builds the same name from the identifier on its own instead of reading
        // this member, so a change to the naming pattern has to be made in both places.
        v.symptomImage.image = std::string("Symptom_") + row.identifier + ".png";
        v.symptomImage.size = kSymptomImageSize;
        v.explanation = row.explanation;
        v.wrapWidth = row.wrapWidth;
        v.paragraphOffset = row.paragraphOffset;
        v.regionColour = regionColour(v.region);
        // Only the thoracic rows have an offset of their own; cervical, lumbar and sacral rows
        // share the other one.
        v.headerOffset = v.region == Region::thoracic ? kThoracicHeaderOffset : kHeaderOffset;
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace

// One fixed colour per region, copied into each record while the catalogue is built. A change here
// therefore reaches all vertebrae of that region, Sacrum and Coccyx alike for sacral.
Rgb regionColour(Region region) {
    switch (region) {
        case Region::cervical: return {74, 9, 115};
        case Region::thoracic: return {56, 138, 168};
        case Region::lumbar: return {243, 199, 25};
        case Region::sacral: return {223, 98, 23};
    }
    // Reached only by a value that none of the four cases handles. The switch has no default on
    // purpose of that check: compilers that warn about unhandled enumerators can then point here
    // when a region is added.
    fail<std::logic_error>("unknown region");
}

const std::vector<Vertebra>& vertebrae() {
    // A function-local static is initialised once, on the first call, even if several threads
    // arrive together. The vector is const and never grows afterwards, so references and pointers
    // to its records stay valid until static objects are destroyed at program exit.
    static const std::vector<Vertebra> catalogue = buildCatalogue();
    return catalogue;
}

// Scans from the front for an exact, case-sensitive match: "T1" doesn't match T10, and "c1" finds
// nothing. With so few rows a linear search is enough.
const Vertebra* findVertebra(std::string_view id) {
    for (const Vertebra& v : vertebrae()) {
        // The loop variable must stay a reference, since a copy would leave the caller with a
        // dangling pointer. The address has to lie inside the vector because selectVertebra
        // subtracts data() from it: C3 is the third row, which gives 2, the index of its glow.
        if (v.identifier == id) return &v;
    }
    // An unknown id is an ordinary result, not an error. selectVertebra checks for null before it
    // changes any state, so the current selection and its glow stay as they were.
    return nullptr;
}

}  // namespace vl
