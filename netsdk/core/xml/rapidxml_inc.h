/*
 * The one include of rapidxml for the whole SDK, so every file sees the same
 * 16 KB in-document pool. The print header is included behind the parser
 * with its internal printers declared first, which g++ 12 needs for
 * two-phase lookup.
 */
#ifndef NETSDK_CORE_XML_RAPIDXML_INC_H
#define NETSDK_CORE_XML_RAPIDXML_INC_H

#define RAPIDXML_STATIC_POOL_SIZE (16 * 1024)
#include <rapidxml/rapidxml.hpp>

namespace rapidxml {
namespace internal {
template <class OutIt, class Ch> inline OutIt print_children(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_attributes(OutIt out, const xml_node<Ch> *node, int flags);
template <class OutIt, class Ch> inline OutIt print_data_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_cdata_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_element_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_declaration_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_comment_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_doctype_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_pi_node(OutIt out, const xml_node<Ch> *node, int flags, int indent);
}  // namespace internal
}  // namespace rapidxml

#include <rapidxml/rapidxml_print.hpp>

#endif
