// The camera's on-screen display as the recorder relays it, and the upload of label pictures.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/chnset/chnsetxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"

// Reads and writes a channel's on-screen display settings and uploads picture files for it.
// Parsing splits the answer in two: ReadCfg fills the current settings, with ReadFont and
// ReadOsdParam for the nested lists, and then ReadCap fills what the camera can do. The set
// builder mirrors ReadCfg through AddFont and AddOsdParams and leaves the offers out. The word
// tables are shared by both directions, and fields that may hold values outside a table keep the
// raw text or number, so that such a value survives a read followed by a write.
const TApiOp kOpGetDevOsdCfg = {"/nvrcgi/chnmange/DevOsd/GetCfg", "GetDevOsdCfgReq", MEMTYPE_40K, nullptr};
const TApiOp kOpSetDevOsdCfg = {"/nvrcgi/chnmange/DevOsd/SetCfg", "SetDevOsdCfgReq", MEMTYPE_40K,
                                "[BuildXml::rapidxml::print] /nvrcgi/chnmange/DevOsd/SetCfg\n"};
const TApiOp kOpUploadDevOsdPic = {"/nvrcgi/chnmange/DevOsd/UploadPic", "UploadDevOsdPicReq", MEMTYPE_40K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/chnmange/DevOsd/UploadPic\n"};

namespace {

// Within a table each code is a single distinct bit, so one code can name the current choice and
// several can be combined into an offer mask. A new word needs the next free bit.
const TApiWord kResTable[] = {
    {0x1, "r1080"},           {0x2, "r720"},           {0x4, "rd1"},            {0x8, "rcif"},
    {0x10, "r2048_1520"},     {0x20, "r2560_1440"},    {0x40, "r2592_1520"},    {0x80, "r3072_1728"},
    {0x100, "r2816_2112"},    {0x200, "r3840_2160"},   {0x400, "r4096_2160"},   {0x800, "r3840_1800"},
    {0x1000, "r4096_1800"},   {0x2000, "r704_200"},    {0x4000, "r2048_600"},   {0x8000, "r4096_1200"},
    {0x10000, "r5640_1800"},  {0x20000, "r5640_1920"},
};
const TApiWord kColorTable[] = {
    {0x1, "black"},   {0x2, "white"},  {0x4, "red"},     {0x8, "green"},    {0x10, "blue"},    {0x20, "aqua"},
    {0x40, "fuchsia"}, {0x80, "gray"}, {0x100, "lime"},  {0x200, "maroon"}, {0x400, "navy"},   {0x800, "olive"},
    {0x1000, "purple"}, {0x2000, "silver"}, {0x4000, "teal"}, {0x8000, "yellow"},
};
const TApiWord kFontTable[] = {{0x1, "song"}, {0x2, "black"}, {0x4, "CourierNew"}};
const TApiWord kSizeTable[] = {
    {0x1, "12"},   {0x2, "16"},   {0x4, "20"},   {0x8, "24"},    {0x10, "32"},   {0x20, "40"},    {0x40, "48"},
    {0x80, "64"},  {0x100, "72"}, {0x200, "80"}, {0x400, "96"},  {0x800, "108"}, {0x1000, "116"},
};
const TApiWord kDateTable[] = {{0x1, "MM-DD-YYYY"}, {0x2, "YYYY-MM-DD"}, {0x4, "DD-MM-YYYY"}};
const TApiWord kPicTable[] = {{0x1, "bmp"}, {0x2, "jpg"}};
// Words are unique only within a table: "gps" is 0x80 as an item kind but 0x20 as a content type,
// so a code must be looked up in the table it came from.
const TApiWord kKindTable[] = {
    {0x1, "user"}, {0x2, "label"},  {0x4, "time"},     {0x8, "alarm"},     {0x10, "ptz"},    {0x20, "3g"},
    {0x40, "record"}, {0x80, "gps"}, {0x100, "seriesid"}, {0x200, "ptpoint"}, {0x400, "speed"},
};
const TApiWord kContentTable[] = {
    {0x1, "txt"}, {0x2, "pic"}, {0x4, "dev"}, {0x8, "zm"}, {0x10, "bat"}, {0x20, "gps"}, {0x40, "static"},
    {0x80, "edit"}, {0x100, "dynamic"},
};
// These digits are used for writing; reading goes through NET_OSDGAUGE_LEVEL. The two must agree,
// or a margin that was read would be written back as another level.
const TApiWord kGaugeTable[] = {{0x1, "0"}, {0x2, "1"}, {0x4, "2"}, {0x8, "3"}, {0x10, "4"}};
const TApiWord kFontTypeTable[] = {{0x1, "chs"}, {0x2, "cht"}, {0x4, "en"}, {0x8, "kor"}};
const TApiWord kFontCapTable[] = {{0x1, "name"}, {0x2, "size"}, {0x4, "color"}, {0x8, "bkclr"}, {0x10, "transparent"},
                                  {0x20, "edge"}};

const CApiWords kResWords(kResTable);
const CApiWords kColorWords(kColorTable);
const CApiWords kFontWords(kFontTable);
const CApiWords kSizeWords(kSizeTable);
const CApiWords kDateWords(kDateTable);
const CApiWords kPicWords(kPicTable);
const CApiWords kKindWords(kKindTable);
const CApiWords kContentWords(kContentTable);
const CApiWords kGaugeWords(kGaugeTable);
const CApiWords kFontTypeWords(kFontTypeTable);
const CApiWords kFontCapWords(kFontCapTable);

// An item kind: the camera also says "tf" for the speed item.
bool KindCode(const char *pszWord, u32 *pdwCode)
{
    // The alias is handled outside kKindTable, so it is understood on reading but not written:
    // AddOsdParams looks the kind up in the table, which has no "tf".
    if (pszWord != nullptr && strcmp(pszWord, "tf") == 0) {
        *pdwCode = NET_OSDTYPE_SPEED;
        return true;
    }
    return kKindWords.Code(pszWord, pdwCode);
}

// Sizes offered: "16" counts only where it is not the end of "116".
u32 SizeOffer(const char *pszOpt)
{
    // The bit for 16 is removed whatever OfferMask found and decided afresh in the loop; the other
    // sizes stay as OfferMask gave them.
    u32 dwMask = kSizeWords.OfferMask(pszOpt) & ~static_cast<u32>(NET_OSDSIZE_16);
    for (const char *p = pszOpt != nullptr ? strstr(pszOpt, "16") : nullptr; p != nullptr; p = strstr(p + 1, "16")) {
        // In "116,16" the match at index 1 follows a '1' and is passed over, and the one at index
        // 4 follows a comma and counts. The start of the list is tested first, as p[-1] would lie
        // before the string.
        if (p == pszOpt || p[-1] != '1') {
            dwMask |= NET_OSDSIZE_16;
        }
    }
    return dwMask;
}

// Margin levels offered: a list of the numbers 0 to 4.
u32 GaugeOffer(const char *pszOpt)
{
    u32 dwMask = 0;
    std::string strItem;
    // The list is read at once, so pszOpt must not be null; ReadCfg makes sure of that. The end of
    // the string closes an item just as a comma does, which is why the loop tests for it only
    // after the item has been handled.
    for (const char *p = pszOpt;; p++) {
        if (*p != ',' && *p != '\0') {
            strItem += *p;
            continue;
        }
        const int n = atoi(strItem.c_str());
        if (n >= 1 && n <= 4) {
            // atoi gives 0 for empty or non-numeric text as well, so level 0 is accepted only when
            // the item really begins with '0'. "0,2,4" gives levels 0, 2 and 4, while "1,,2" gives
            // 1 and 2 without a false 0 from the gap.
            dwMask |= NET_OSDGAUGE_LEVEL(n);
        } else if (n == 0 && !strItem.empty() && strItem[0] == '0') {
            dwMask |= NET_OSDGAUGE_LEVEL(0);
        }
        strItem.clear();
        if (*p == '\0') {
            break;
        }
    }
    return dwMask;
}

u32 GaugeCode(const TXmlNode *ptGauge, const char *pszName)
{
    s32 nLevel = 0;
    XmlGetInt(ptGauge, pszName, &nLevel);
    // A level outside 0 to 4 becomes code 0, which is no level at all and differs from the code
    // 0x1 that the table gives to level 0.
    return nLevel >= 0 && nLevel <= 4 ? NET_OSDGAUGE_LEVEL(nLevel) : 0;
}

// A keyword element that must be there, with its offer list when pszOpt names one that must be there too.
bool ReadWord(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwCode,
              u32 *pdwOffer = nullptr, bool bOfferRequired = true)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    if (pt == nullptr) {
        return false;
    }
    // The element must exist, but its word may be unknown: the result of the lookup is dropped and
    // the function still succeeds.
    tWords.Code(pt->value(), pdwCode);
    if (pdwOffer != nullptr) {
        const char *pszOpt = ChnSetAttr(pt, "opt");
        // Callers choose how strict this is. "Color" must carry its offer list, "PicType" may lack
        // it, and "ResolutionType" passes no mask, so its list is not looked at.
        if (pszOpt == nullptr && bOfferRequired) {
            return false;
        }
        *pdwOffer = tWords.OfferMask(pszOpt);
    }
    return true;
}

// The text of an element whose content may come in several sections, in GBK when the setting says so.
void ReadContent(const TXmlNode *ptContent, char *pszField, size_t nFieldSize)
{
    std::string str;
    // value() of the element itself would give only one section, so the text and CDATA children
    // are joined in order. Other node kinds, such as comments, are left out.
    for (const TXmlNode *pt = ptContent->first_node(); pt != nullptr; pt = pt->next_sibling()) {
        if (pt->type() == rapidxml::node_data || pt->type() == rapidxml::node_cdata) {
            str.append(pt->value(), pt->value_size());
        }
    }
    // The added terminator makes &str[0] point at a real character even when the content is empty;
    // size() - 1 is then the text length without it.
    str.push_back('\0');
    Utf8ToGbkText(&str[0], str.size() - 1, FALSE, CHARCONV_FAIL_KEEP);
    // Conversion happens in place and GBK text can be shorter than its UTF-8 form, so the length
    // is measured again up to the first zero byte. At most nFieldSize - 1 bytes are kept, leaving
    // room for the terminator.
    const size_t nLen = strnlen(str.c_str(), nFieldSize - 1);
    memcpy(pszField, str.c_str(), nLen);
    pszField[nLen] = '\0';
}

bool ReadFontSize(const TXmlNode *ptRes, TNetOsdFontSize *pt)
{
    const char *pszType = ChnSetAttr(ptRes, "type");
    const TXmlNode *ptSize = ApiChild(ptRes, "Size");
    if (pszType == nullptr || ptSize == nullptr) {
        return false;
    }
    kResWords.Code(pszType, &pt->eRes);
    // A size outside the table is kept as a number: "24" is stored as a code and leaves
    // nCustomSize at the 0 of the cleared record, while "36" sets nCustomSize to 36. AddFont
    // reverses this choice.
    if (!kSizeWords.Code(ptSize->value(), &pt->eSize)) {
        pt->nCustomSize = atoi(ptSize->value());
    }
    pt->dwSizeSup = SizeOffer(ChnSetAttr(ptSize, "opt"));
    return true;
}

bool ReadOsdParam(const TXmlNode *ptParam, TNetOsdParam *pt)
{
    KindCode(ChnSetAttr(ptParam, "type"), &pt->eType);
    // The element name is part of the message format and is spelled the same way in AddOsdParams;
    // changing the spelling here would lose the flag.
    ApiGetFlag(ptParam, "Visiable", &pt->bVisible);
    XmlGetInt(ptParam, "SN", &pt->nSn);
    XmlGetInt(ptParam, "X", &pt->nX);
    XmlGetInt(ptParam, "Y", &pt->nY);
    XmlGetInt(ptParam, "Width", &pt->nWidth);
    XmlGetInt(ptParam, "Height", &pt->nHeight);
    if (!ReadWord(ptParam, "ContentType", kContentWords, &pt->eContentType, &pt->dwContentTypeSup)) {
        return false;
    }
    const TXmlNode *ptContent = ApiChild(ptParam, "Content");
    const char *pszMax = ChnSetAttr(ptContent, "max");
    // The "max" attribute is required, but it is only reported in nContentMax. The copy below is
    // limited by the size of szContent, not by it.
    if (ptContent == nullptr || pszMax == nullptr) {
        return false;
    }
    pt->nContentMax = atoi(pszMax);
    ReadContent(ptContent, pt->szContent, sizeof(pt->szContent));
    ApiGetRawText(ptParam, "DevLineId", pt->szDevLineId, sizeof(pt->szDevLineId));
    return true;
}

bool ReadFont(const TXmlNode *ptFont, TNetDevOsdCfg *pt)
{
    const TXmlNode *ptName = ApiChild(ptFont, "Name");
    if (ptName == nullptr || !ReadWord(ptFont, "Color", kColorWords, &pt->eFontColor, &pt->dwFontColorSup) ||
        !ReadWord(ptFont, "BkColor", kColorWords, &pt->eBkColor, &pt->dwBkColorSup)) {
        return false;
    }
    // The name is stored twice, as a code and as raw text, so a font missing from kFontTable can
    // still be written back by AddFont.
    kFontWords.Code(ptName->value(), &pt->eFontName);
    ApiGetRawText(ptFont, "Name", pt->szFontName, sizeof(pt->szFontName));
    ApiGetFlag(ptFont, "Transparent", &pt->bTransparent);
    ApiGetFlag(ptFont, "Edge", &pt->bEdge);
    const TXmlNode *ptFirst = ApiChild(ApiChild(ptFont, "FontSizes"), "Res");
    // A font without any "Res" entry is refused, since the sizes are given per resolution.
    if (ptFirst == nullptr) {
        return false;
    }
    u32 dwRead = 0;
    const bool bOk = ApiReadSiblings(ptFirst, "Res", NET_MAX_OSD_FONTSIZE_NUM, &dwRead,
                                     [&](const TXmlNode *ptRes, u32 i) { return ReadFontSize(ptRes, &pt->atFontSize[i]); });
    pt->nFontSizeNum = static_cast<s32>(dwRead);
    return bOk;
}

bool ReadCfg(const TXmlNode *ptCfg, TNetDevOsdCfg *pt)
{
    ApiGetFlag(ptCfg, "MultiLine", &pt->bMultiLine);
    ApiGetFlag(ptCfg, "CgiSetEnable", &pt->bCgiSetEnable);
    const TXmlNode *ptPicGen = ApiChild(ptCfg, "PicGenByPic");
    const char *pszSup = ChnSetAttr(ptPicGen, "support");
    const char *pszChangeable = ChnSetAttr(ptPicGen, "changeable");
    // A non-null attribute also proves that the element exists, so ptPicGen can be dereferenced
    // below without a test of its own.
    if (pszSup == nullptr || pszChangeable == nullptr) {
        return false;
    }
    pt->bPicGenByPic = strcmp(ptPicGen->value(), "true") == 0 ? 1 : 0;
    pt->bPicGenByPicSup = strcmp(pszSup, "true") == 0 ? 1 : 0;
    pt->bPicGenByPicChangeable = strcmp(pszChangeable, "true") == 0 ? 1 : 0;
    XmlGetInt(ptCfg, "ResolutionWidth", &pt->nResolutionWidth);
    XmlGetInt(ptCfg, "ResolutionHeight", &pt->nResolutionHeight);
    if (!ReadWord(ptCfg, "ResolutionType", kResWords, &pt->eResolutionType)) {
        return false;
    }
    ApiGetRawText(ptCfg, "config", pt->szConfig, sizeof(pt->szConfig));

    const TXmlNode *ptGauge = ApiChild(ptCfg, "Gauge");
    const char *pszGaugeOpt = ChnSetAttr(ptGauge, "opt");
    if (pszGaugeOpt == nullptr) {
        return false;
    }
    // The margins need an offer list on the "Gauge" element, but the four sides are read without
    // checking that they are there.
    pt->dwGaugeSup = GaugeOffer(pszGaugeOpt);
    pt->eGaugeTop = GaugeCode(ptGauge, "Top");
    pt->eGaugeLeft = GaugeCode(ptGauge, "Left");
    pt->eGaugeRight = GaugeCode(ptGauge, "Right");
    pt->eGaugeBottom = GaugeCode(ptGauge, "Bottom");

    const TXmlNode *ptPic = ApiChild(ptCfg, "OsdPic");
    const TXmlNode *ptNum = ApiChild(ptPic, "num");
    if (ptNum == nullptr || !ReadWord(ptPic, "PicType", kPicWords, &pt->ePicType, &pt->dwPicTypeSup, false)) {
        return false;
    }
    pt->bOneOsd = strcmp(ptNum->value(), "one") == 0 ? 1 : 0;
    XmlGetInt(ptPic, "PicBits", &pt->nPicBits);
    // The single area is demanded only when "num" is "one". For any other word the area fields
    // keep the zeros of the cleared record, and the set builder leaves "OnlyArea" out in the same
    // case.
    if (pt->bOneOsd != 0) {
        const TXmlNode *ptArea = ApiChild(ptPic, "OnlyArea");
        if (ptArea == nullptr) {
            return false;
        }
        XmlGetInt(ptArea, "X", &pt->nOnlyAreaX);
        XmlGetInt(ptArea, "Y", &pt->nOnlyAreaY);
        XmlGetInt(ptArea, "Width", &pt->nOnlyAreaWidth);
        XmlGetInt(ptArea, "Height", &pt->nOnlyAreaHeight);
    }

    const TXmlNode *ptTime = ApiChild(ptCfg, "Time");
    if (!ReadWord(ptTime, "Format", kDateWords, &pt->eTimeFormat, &pt->dwTimeFormatSup)) {
        return false;
    }
    ApiGetFlag(ptTime, "SingleRow", &pt->bSingleRow);
    const TXmlNode *ptFont = ApiChild(ptCfg, "Font");
    if (ptFont == nullptr || !ReadFont(ptFont, pt)) {
        return false;
    }

    const TXmlNode *ptList = ApiChild(ptCfg, "OsdParamList");
    if (ptList == nullptr) {
        return false;
    }
    u32 dwRead = 0;
    // The first item is passed on without a null test, unlike the "Res" list in ReadFont, so what
    // an empty list means is decided by ApiReadSiblings.
    const bool bOk = ApiReadSiblings(ApiChild(ptList, "OsdParam"), "OsdParam", NET_MAX_OSD_PARAM_NUM, &dwRead,
                                     [&](const TXmlNode *ptParam, u32 i) { return ReadOsdParam(ptParam, &pt->atOsdParam[i]); });
    pt->nOsdParamNum = static_cast<s32>(dwRead);
    return bOk;
}

// Each "Cap" entry that is "true" and names its kind adds that kind.
u32 CapBits(const TXmlNode *ptCaps, bool bKinds)
{
    u32 dwMask = 0;
    for (const TXmlNode *pt = ApiChild(ptCaps, "Cap"); pt != nullptr; pt = ApiNextSibling(pt, "Cap")) {
        const char *pszType = ChnSetAttr(pt, "type");
        // Reset for each entry, so that a kind found earlier cannot leak into the next one.
        u32 dwCode = 0;
        // The code is added only when the lookup succeeds, so unknown kinds are ignored. With
        // bKinds set, "time" and "gps" as "true" and "ptz" as "false" give 0x4 | 0x80 = 0x84.
        if (strcmp(pt->value(), "true") == 0 && pszType != nullptr &&
            (bKinds ? KindCode(pszType, &dwCode) : kFontCapWords.Code(pszType, &dwCode))) {
            dwMask |= dwCode;
        }
    }
    return dwMask;
}

bool ReadCap(const TXmlNode *ptCap, TNetDevOsdCfg *pt)
{
    const TXmlNode *ptFontType = ApiChild(ptCap, "FontTypeSup");
    const TXmlNode *ptFontCaps = ApiChild(ptCap, "FontCaps");
    const TXmlNode *ptOsdCaps = ApiChild(ptCap, "OsdCaps");
    if (ptFontType == nullptr || ptFontCaps == nullptr || ptOsdCaps == nullptr) {
        return false;
    }
    ApiGetFlag(ptCap, "OsdMoveFreeCap", &pt->bOsdMoveFreeCap);
    // Here the offer is the element's own text instead of an "opt" attribute; "chs,en" gives 0x1 |
    // 0x4 = 0x5.
    pt->dwFontTypeSup = kFontTypeWords.OfferMask(ptFontType->value());
    pt->dwFontCapSup = CapBits(ptFontCaps, false);
    pt->dwOsdCapSup = CapBits(ptOsdCaps, true);
    XmlGetInt(ptCap, "UserMaxNum", &pt->nUserMaxNum);
    XmlGetInt(ptCap, "UserMaxArea", &pt->nUserMaxArea);
    XmlGetInt(ptCap, "OsdNum2MaxArea", &pt->nOsdNum2MaxArea);
    return true;
}

void AddFont(CApiReq &r, TXmlNode *ptCfgNode, const TNetDevOsdCfg &t)
{
    TXmlNode *ptFont = r.Group(ptCfgNode, "Font");
    // The font name is sent only while bPicGenByPic is on; otherwise "Font" goes out without a
    // "Name" element.
    if (t.bPicGenByPic != 0) {
        // A known code wins over the raw text. To set a font outside the table, a caller must
        // leave eFontName without a table code and fill szFontName.
        const char *pszName = kFontWords.Word(t.eFontName);
        if (pszName != nullptr) {
            r.Raw(ptFont, "Name", pszName);
        } else {
            r.Raw(ptFont, "Name", t.szFontName, sizeof(t.szFontName));
        }
    }
    r.Word(ptFont, "Color", kColorWords, t.eFontColor);
    r.Word(ptFont, "BkColor", kColorWords, t.eBkColor);
    r.Flag(ptFont, "Transparent", t.bTransparent);
    r.Flag(ptFont, "Edge", t.bEdge);
    TXmlNode *ptSizes = r.Group(ptFont, "FontSizes");
    // The count is used as it is; BuildXmlSetDevOsdCfg has already checked it against the array
    // size.
    for (s32 i = 0; i < t.nFontSizeNum; i++) {
        const TNetOsdFontSize &tSize = t.atFontSize[i];
        TXmlNode *ptRes = r.Group(ptSizes, "Res");
        r.AttrWord(ptRes, "type", kResWords, tSize.eRes);
        const char *pszSize = kSizeWords.Word(tSize.eSize);
        if (pszSize != nullptr) {
            r.Raw(ptRes, "Size", pszSize);
        } else {
            r.Int(ptRes, "Size", tSize.nCustomSize);
        }
    }
}

void AddOsdParams(CApiReq &r, TXmlNode *ptCfgNode, const TNetDevOsdCfg &t)
{
    // The list carries the item count, which has to match the number of "OsdParam" elements the
    // loop adds below it.
    TXmlNode *ptList = r.List(ptCfgNode, "OsdParamList", t.nOsdParamNum);
    for (s32 i = 0; i < t.nOsdParamNum; i++) {
        const TNetOsdParam &tParam = t.atOsdParam[i];
        TXmlNode *ptParam = r.Group(ptList, "OsdParam");
        r.AttrWord(ptParam, "type", kKindWords, tParam.eType);
        r.Flag(ptParam, "Visiable", tParam.bVisible);
        r.Int(ptParam, "SN", tParam.nSn);
        r.Int(ptParam, "X", tParam.nX);
        r.Int(ptParam, "Y", tParam.nY);
        r.Int(ptParam, "Width", tParam.nWidth);
        r.Int(ptParam, "Height", tParam.nHeight);
        r.Word(ptParam, "ContentType", kContentWords, tParam.eContentType);
        // The text goes out as CDATA, with the field size passed along as the limit for the read.
        r.Cdata(ptParam, "Content", tParam.szContent, sizeof(tParam.szContent), true);
        r.Raw(ptParam, "DevLineId", tParam.szDevLineId, sizeof(tParam.szDevLineId));
    }
}

// The bytes of one picture file: false when it cannot be opened or read whole, or is too large.
bool ReadPicture(const char *pszPath, u8 *pbyData, size_t nCap, size_t *pnLen)
{
    // Binary mode matters where text mode would translate line ends: the number of bytes read
    // would then differ from the size measured below.
    FILE *pf = fopen(pszPath, "rb");
    if (pf == nullptr) {
        return false;
    }
    bool bOk = fseek(pf, 0, SEEK_END) == 0;
    const long nSize = bOk ? ftell(pf) : -1;
    // The size is compared with nCap before anything is read, which keeps fread inside the buffer.
    // A file of exactly nCap bytes passes and one byte more fails; ftell's -1 is caught by the
    // first test. The last step rewinds the file for reading.
    bOk = nSize >= 0 && static_cast<size_t>(nSize) <= nCap && fseek(pf, 0, SEEK_SET) == 0;
    if (bOk) {
        *pnLen = fread(pbyData, 1, static_cast<size_t>(nSize), pf);
        // A short read counts as failure, so a truncated picture is not sent. An empty file
        // succeeds with length 0.
        bOk = *pnLen == static_cast<size_t>(nSize);
    }
    fclose(pf);
    return bOk;
}

}  // namespace

int BuildXmlGetDevOsdCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetDevOsdCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The display requests name the channel directly under the root, not through the "ChnList"
        // element that the audio requests use.
        r.Int(r.Root(), "NvrChnID", nChnId);
        return true;
    });
}

int ParseXmlGetDevOsdCfg(char *pszAnswer, TNetDevOsdCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDevOsdCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptCfgNode = ApiChild(ptRoot, "Cfg");
        const TXmlNode *ptCap = ApiChild(ptRoot, "Cap");
        // The order of the tests matters: both parts must exist before either is read, and ReadCap
        // runs only after ReadCfg succeeded. On failure the record may be partly filled, so it
        // should be used only when the result is 1.
        return ptCfgNode != nullptr && ptCap != nullptr && ReadCfg(ptCfgNode, ptCfg) && ReadCap(ptCap, ptCfg);
    });
}

int BuildXmlSetDevOsdCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const TNetDevOsdCfg *ptCfg)
{
    // Both counts are signed and drive loops over fixed arrays in AddFont and AddOsdParams, so
    // negative and oversized values are refused before building.
    if (ptCfg == nullptr || ptCfg->nFontSizeNum < 0 || ptCfg->nFontSizeNum > NET_MAX_OSD_FONTSIZE_NUM ||
        ptCfg->nOsdParamNum < 0 || ptCfg->nOsdParamNum > NET_MAX_OSD_PARAM_NUM) {
        return 0;
    }
    const TNetDevOsdCfg &t = *ptCfg;
    return ApiBuild(kOpSetDevOsdCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        TXmlNode *ptCfgNode = r.Group(r.Root(), "Cfg");
        r.Flag(ptCfgNode, "MultiLine", t.bMultiLine);
        r.Flag(ptCfgNode, "CgiSetEnable", t.bCgiSetEnable);
        r.Flag(ptCfgNode, "PicGenByPic", t.bPicGenByPic);
        r.Int(ptCfgNode, "ResolutionWidth", t.nResolutionWidth);
        r.Int(ptCfgNode, "ResolutionHeight", t.nResolutionHeight);
        r.Word(ptCfgNode, "ResolutionType", kResWords, t.eResolutionType);
        r.Raw(ptCfgNode, "config", t.szConfig, sizeof(t.szConfig));
        TXmlNode *ptGauge = r.Group(ptCfgNode, "Gauge");
        r.Word(ptGauge, "Left", kGaugeWords, t.eGaugeLeft);
        r.Word(ptGauge, "Top", kGaugeWords, t.eGaugeTop);
        r.Word(ptGauge, "Right", kGaugeWords, t.eGaugeRight);
        r.Word(ptGauge, "Bottom", kGaugeWords, t.eGaugeBottom);
        TXmlNode *ptPic = r.Group(ptCfgNode, "OsdPic");
        // ReadCfg treats every word other than "one" as several pictures; "osdnum" is the word
        // written for that case.
        r.Raw(ptPic, "num", t.bOneOsd != 0 ? "one" : "osdnum");
        r.Word(ptPic, "PicType", kPicWords, t.ePicType);
        r.Int(ptPic, "PicBits", t.nPicBits);
        if (t.bOneOsd != 0) {
            TXmlNode *ptArea = r.Group(ptPic, "OnlyArea");
            r.Int(ptArea, "X", t.nOnlyAreaX);
            r.Int(ptArea, "Y", t.nOnlyAreaY);
            r.Int(ptArea, "Width", t.nOnlyAreaWidth);
            r.Int(ptArea, "Height", t.nOnlyAreaHeight);
        }
        TXmlNode *ptTime = r.Group(ptCfgNode, "Time");
        r.Word(ptTime, "Format", kDateWords, t.eTimeFormat);
        r.Flag(ptTime, "SingleRow", t.bSingleRow);
        AddFont(r, ptCfgNode, t);
        AddOsdParams(r, ptCfgNode, t);
        return true;
    });
}

int BuildXmlUploadDevOsdPic(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                            const TNetOsdPicList *ptList)
{
    if (ptList == nullptr || ptList->dwPicNum > NET_MAX_OSD_PIC_NUM) {
        return 0;
    }
    return ApiBuild(kOpUploadDevOsdPic, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        TXmlNode *ptPicList = r.Group(r.Root(), "PicList");
        for (u32 i = 0; i < ptList->dwPicNum; i++) {
            const TNetOsdPic &tPic = ptList->atPic[i];
            // One byte longer than the path length and zeroed first, so a path that fills its
            // whole field still ends in a terminator.
            char achPath[NET_OSD_PIC_PATH_LEN + 1] = {0};
            memcpy(achPath, tPic.szPicPath, sizeof(tPic.szPicPath));
            // Skipping leaves the loop running, so gaps are allowed: with paths in slots 0 and 2
            // only, two "Pic" elements are written.
            if (achPath[0] == '\0') {
                continue;
            }
            u8 abyData[NET_OSD_PIC_MAX_SIZE];
            size_t nLen = 0;
            // One unreadable or oversized file stops the whole request, even when earlier pictures
            // have already been added.
            if (!ReadPicture(achPath, abyData, sizeof(abyData), &nLen)) {
                return false;
            }
            TXmlNode *ptPic = r.Group(ptPicList, "Pic");
            // Only label pictures carry an "OsdType"; for any other kind the element is left out.
            if (tPic.eOsdType == NET_OSDTYPE_LABEL) {
                r.Raw(ptPic, "OsdType", "label");
            }
            // The size is that of the file before encoding: a picture of 300 bytes is announced as
            // 300, although its Base64 text has 400 characters.
            r.Int(ptPic, "Size", static_cast<s32>(nLen));
            r.Base64(ptPic, "Data", abyData, nLen);
        }
        return true;
    });
}
