/*
 * Holds the ASF GUID table and turns GUIDs into table indexes, file bytes and printed text.
 * Parsing code builds a TAsfGuid from 16 file bytes and looks it up, and from then on works with
 * the small index. Writing goes the other way, from a table entry to bytes. The table is constant
 * and the functions keep no state, so they can be called in any order.
 */
#include "asf/asfguid.h"

#include <stdio.h>
#include <string.h>

// Pastes 0x in front of each part, so the entries can be written with the bare hex digits of the
// usual GUID notation. G(75B22630, 668E, 11CF, A6, ...) becomes {0x75B22630, 0x668E, 0x11CF,
// {0xA6, ...}}.
#define G(d1, d2, d3, a, b, c, d, e, f, g, h) {0x##d1, 0x##d2, 0x##d3, {0x##a, 0x##b, 0x##c, 0x##d, 0x##e, 0x##f, 0x##g, 0x##h}}

// The position of an entry is its EAsfGuidIndex value, so entries must not be reordered or
// inserted without changing the enum: ASF_File_Properties_Object is the seventh entry and has
// index 6. The array size is fixed at 61. An extra entry does not compile, but a missing one would
// leave a zero GUID with a null name at the end.
const TAsfGuidEntry g_atAsfGuidTable[ASF_GUID_COUNT] = {
    {G(75B22630, 668E, 11CF, A6, D9, 00, AA, 00, 62, CE, 6C), "ASF_Header_Object"},
    {G(75B22636, 668E, 11CF, A6, D9, 00, AA, 00, 62, CE, 6C), "ASF_Data_Object"},
    {G(33000890, E5B1, 11CF, 89, F4, 00, A0, C9, 03, 49, CB), "ASF_Simple_Index_Object"},
    {G(D6E229D3, 35DA, 11D1, 90, 34, 00, A0, C9, 03, 49, BE), "ASF_Index_Object"},
    {G(FEB103F8, 12AD, 4C64, 84, 0F, 2A, 1D, 2F, 7A, D4, 8C), "ASF_Media_Object_Index_Object"},
    {G(3CB73FD0, 0C4A, 4803, 95, 3D, ED, F7, B6, 22, 8F, 0C), "ASF_Timecode_Index_Object"},
    {G(8CABDCA1, A947, 11CF, 8E, E4, 00, C0, 0C, 20, 53, 65), "ASF_File_Properties_Object"},
    {G(B7DC0791, A9B7, 11CF, 8E, E6, 00, C0, 0C, 20, 53, 65), "ASF_Stream_Properties_Object"},
    {G(5FBF03B5, A92E, 11CF, 8E, E3, 00, C0, 0C, 20, 53, 65), "ASF_Header_Extension_Object"},
    {G(86D15240, 311D, 11D0, A3, A4, 00, A0, C9, 03, 48, F6), "ASF_Codec_List_Object"},
    {G(1EFB1A30, 0B62, 11D0, A3, 9B, 00, A0, C9, 03, 48, F6), "ASF_Script_Command_Object"},
    {G(F487CD01, A951, 11CF, 8E, E6, 00, C0, 0C, 20, 53, 65), "ASF_Marker_Object"},
    {G(D6E229DC, 35DA, 11D1, 90, 34, 00, A0, C9, 03, 49, BE), "ASF_Bitrate_Mutual_Exclusion_Object"},
    {G(75B22635, 668E, 11CF, A6, D9, 00, AA, 00, 62, CE, 6C), "ASF_Error_Correction_Object"},
    {G(75B22633, 668E, 11CF, A6, D9, 00, AA, 00, 62, CE, 6C), "ASF_Content_Description_Object"},
    {G(D2D0A440, E307, 11D2, 97, F0, 00, A0, C9, 5E, A8, 50), "ASF_Extended_Content_Description_Object"},
    {G(2211B3FA, BD23, 11D2, B4, B7, 00, A0, C9, 55, FC, 6E), "ASF_Content_Branding_Object"},
    {G(7BF875CE, 468D, 11D1, 8D, 82, 00, 60, 97, C9, A2, B2), "ASF_Stream_Bitrate_Properties_Object"},
    {G(2211B3FB, BD23, 11D2, B4, B7, 00, A0, C9, 55, FC, 6E), "ASF_Content_Encryption_Object"},
    {G(298AE614, 2622, 4C17, B9, 35, DA, E0, 7E, E9, 28, 9C), "ASF_Extended_Content_Encryption_Object"},
    {G(FF889EF1, ADEE, 40DA, 9E, 71, 98, 70, 4B, B9, 28, CE), "ASF_Alt_Extended_Content_Encryption_Object"},
    {G(2211B3FC, BD23, 11D2, B4, B7, 00, A0, C9, 55, FC, 6E), "ASF_Digital_Signature_Object"},
    {G(1806D474, CADF, 4509, A4, BA, 9A, AB, CB, 96, AA, E8), "ASF_Padding_Object"},
    {G(14E6A5CB, C672, 4332, 83, 99, A9, 69, 52, 06, 5B, 5A), "ASF_Extended_Stream_Properties_Object"},
    {G(A08649CF, 4775, 4670, 8A, 16, 6E, 35, 35, 75, 66, CD), "ASF_Advanced_Mutual_Exclusion_Object"},
    {G(D1465A40, 5A79, 4338, B7, 1B, E3, 6B, 8F, D6, C2, 49), "ASF_Group_Mutual_Exclusion_Object"},
    {G(D4FED15B, 88D3, 454F, 81, F0, ED, 5C, 45, 99, 9E, 24), "ASF_Stream_Prioritization_Object"},
    {G(A69609E6, 517B, 11D2, B6, AF, 00, C0, 4F, D9, 08, E9), "ASF_Bandwidth_Sharing_Object"},
    {G(7C4346A9, EFE0, 4BFC, B2, 29, 39, 3E, DE, 41, 5C, 85), "ASF_Language_List_Object"},
    {G(C5F8CBEA, 5BAF, 4877, 84, 67, AA, 8C, 44, FA, 4C, CA), "ASF_Metadata_Object"},
    {G(44231C94, 9498, 49D1, A1, 41, 1D, 13, 4E, 45, 70, 54), "ASF_Metadata_Library_Object"},
    {G(D6E229DF, 35DA, 11D1, 90, 34, 00, A0, C9, 03, 49, BE), "ASF_Index_Parameters_Object"},
    {G(6B203BAD, 3F11, 48E4, AC, A8, D7, 61, 3D, E2, CF, A7), "ASF_Media_Object_Index_Parameters_Object"},
    {G(F55E496D, 9797, 4B5D, 8C, 8B, 60, 4D, FE, 9B, FB, 24), "ASF_Timecode_Index_Parameters_Object"},
    {G(F8699E40, 5B4D, 11CF, A8, FD, 00, 80, 5F, 5C, 44, 2B), "ASF_Audio_Media"},
    {G(BC19EFC0, 5B4D, 11CF, A8, FD, 00, 80, 5F, 5C, 44, 2B), "ASF_Video_Media"},
    {G(59DACFC0, 59E6, 11D0, A3, AC, 00, A0, C9, 03, 48, F6), "ASF_Command_Media"},
    {G(B61BE100, 5B4E, 11CF, A8, FD, 00, 80, 5F, 5C, 44, 2B), "ASF_JFIF_Media"},
    {G(35907DE0, E415, 11CF, A9, 17, 00, 80, 5F, 5C, 44, 2B), "ASF_Degradable_JPEG_Media"},
    {G(91BD222C, F21C, 497A, 8B, 6D, 5A, A8, 6B, FC, 01, 85), "ASF_File_Transfer_Media"},
    {G(3AFB65E2, 47EF, 40F2, AC, 2C, 70, A9, 0D, 71, D3, 43), "ASF_Binary_Media"},
    {G(776257D4, C627, 41CB, 8F, 81, 7A, C7, FF, 1C, 40, CC), "ASF_Web_Stream_Media_Subtype"},
    {G(DA1E6B13, 8359, 4050, B3, 98, 38, 8E, 96, 5B, F0, 0C), "ASF_Web_Stream_Format"},
    {G(20FB5700, 5B55, 11CF, A8, FD, 00, 80, 5F, 5C, 44, 2B), "ASF_No_Error_Correction"},
    {G(BFC3CD50, 618F, 11CF, 8B, B2, 00, AA, 00, B4, E2, 20), "ASF_Audio_Spread"},
    {G(ABD3D211, A9BA, 11CF, 8E, E6, 00, C0, 0C, 20, 53, 65), "ASF_Reserved_1"},
    {G(86D15241, 311D, 11D0, A3, A4, 00, A0, C9, 03, 48, F6), "ASF_Reserved_2"},
    {G(4B1ACBE3, 100B, 11D0, A3, 9B, 00, A0, C9, 03, 48, F6), "ASF_Reserved_3"},
    {G(4CFEDB20, 75F6, 11CF, 9C, 0F, 00, A0, C9, 03, 49, CB), "ASF_Reserved_4"},
    {G(D6E22A00, 35DA, 11D1, 90, 34, 00, A0, C9, 03, 49, BE), "ASF_Mutex_Language"},
    {G(D6E22A01, 35DA, 11D1, 90, 34, 00, A0, C9, 03, 49, BE), "ASF_Mutex_Bitrate"},
    {G(D6E22A02, 35DA, 11D1, 90, 34, 00, A0, C9, 03, 49, BE), "ASF_Mutex_Unknown"},
    {G(AF6060AA, 5197, 11D2, B6, AF, 00, C0, 4F, D9, 08, E9), "ASF_Bandwidth_Sharing_Exclusive"},
    {G(AF6060AB, 5197, 11D2, B6, AF, 00, C0, 4F, D9, 08, E9), "ASF_Bandwidth_Sharing_Partial"},
    {G(399595EC, 8667, 4E2D, 8F, DB, 98, 81, 4C, E7, 6C, 1E), "ASF_Payload_Extension_System_Timecode"},
    {G(E165EC0E, 19ED, 45D7, B4, A7, 25, CB, D1, E2, 8E, 9B), "ASF_Payload_Ext_System_File_Name"},
    {G(D590DC20, 07BC, 436C, 9C, F7, F3, BB, FB, F1, A4, DC), "ASF_Payload_Ext_System_Content_Type"},
    {G(1B1EE554, F9EA, 4BC8, 82, 1A, 37, 6B, 74, E4, C4, B9), "ASF_Payload_Ext_Syst_Pixel_Aspect_Ratio"},
    {G(C6BD9450, 867F, 4907, 83, A3, C7, 79, 21, B7, 33, AD), "ASF_Payload_Ext_Syst_Sample_Duration"},
    {G(38FE5F5B, 162F, 434D, 8E, 8A, E2, 95, 39, 2C, 95, 7D), "ASF_User_Info"},
    {G(84FED15B, 88D3, 454F, 81, F0, D5, C4, 59, 99, E2, 04), "ASF_Unknown_GUID"},
};

#undef G

// All four parts have to match. The header and data objects, for example, differ only in Data1,
// 75B22630 against 75B22636.
bool AsfGuidEqual(const TAsfGuid &tA, const TAsfGuid &tB)
{
    return tA.Data1 == tB.Data1 && tA.Data2 == tB.Data2 && tA.Data3 == tB.Data3 &&
           memcmp(tA.Data4, tB.Data4, sizeof(tA.Data4)) == 0;
}

// Searches the table from the start and stops at the first match. The result has to be checked
// before it is used as an index, because 61 lies one past the last entry and -1 lies before the
// first. The value stored for a null GUID, 0, is also ASF_GUID_HEADER, so only the return value
// tells the two apart.
s32 LookupGUID(const TAsfGuid *ptGuid, s32 *pnIndex)
{
    // Stays at ASF_GUID_COUNT when the loop finds nothing, which is the answer for an unknown
    // GUID.
    s32 nIndex = ASF_GUID_COUNT;
    if (!ptGuid) {
        if (pnIndex) {
            *pnIndex = 0;
        }
        return -1;
    }
    for (s32 i = 0; i < ASF_GUID_COUNT; i++) {
        if (AsfGuidEqual(*ptGuid, g_atAsfGuidTable[i].tGuid)) {
            nIndex = i;
            break;
        }
    }
    if (pnIndex) {
        *pnIndex = nIndex;
    }
    return nIndex;
}

// Shifts the numbers out byte by byte, so the result does not depend on the byte order of the
// machine. The header object's GUID comes out as 30 26 B2 75, 8E 66, CF 11 and then A6 D9 00 AA 00
// 62 CE 6C. pbyOut must have room for 16 bytes.
void AsfGuidToBytes(const TAsfGuid &tGuid, u8 *pbyOut)
{
    for (int i = 0; i < 4; i++) {
        pbyOut[i] = (u8)(tGuid.Data1 >> (8 * i));
    }
    pbyOut[4] = (u8)tGuid.Data2;
    pbyOut[5] = (u8)(tGuid.Data2 >> 8);
    pbyOut[6] = (u8)tGuid.Data3;
    pbyOut[7] = (u8)(tGuid.Data3 >> 8);
    memcpy(pbyOut + 8, tGuid.Data4, 8);
}

// The inverse of AsfGuidToBytes: 30 26 B2 75 gives Data1 = 0x75B22630. It reads 16 bytes without a
// length check, so the caller makes sure that they are there, as ReadGUID does through Take(16).
TAsfGuid AsfGuidFromBytes(const u8 *pbyIn)
{
    TAsfGuid t;
    // Each byte is widened to u32 before the shift. As a plain int, a top byte of 0x80 or more
    // shifted by 24 would run into the sign bit.
    t.Data1 = (u32)pbyIn[0] | ((u32)pbyIn[1] << 8) | ((u32)pbyIn[2] << 16) | ((u32)pbyIn[3] << 24);
    t.Data2 = (u16)(pbyIn[4] | (pbyIn[5] << 8));
    t.Data3 = (u16)(pbyIn[6] | (pbyIn[7] << 8));
    memcpy(t.Data4, pbyIn + 8, 8);
    return t;
}

void AsfPrintGuid(const TAsfGuid &t)
{
    // The widths pad with spaces, not zeros, so a byte of 0x00 prints as " 0". The header object's
    // GUID appears as 75B22630-668E-11CF-A6D9- 0AA 062CE6C.
    printf("%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X\n", t.Data1, t.Data2, t.Data3, t.Data4[0], t.Data4[1], t.Data4[2],
           t.Data4[3], t.Data4[4], t.Data4[5], t.Data4[6], t.Data4[7]);
}
