/* libxml2_file_to_file IN OUT
 *
 * The reference of bench_fcpxml_roundtrip: bare libxml2 reads the document from a file into its
 * tree and saves it, indented, to another file, flushed to the disk as zephrane-convert flushes
 * what it writes. Exits with 1 when either fails. */
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    xmlDocPtr document = xmlReadFile(argv[1], NULL, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (document == NULL) return 1;
    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) return 1;
    xmlSaveCtxtPtr save = xmlSaveToFd(fileno(out), "UTF-8", XML_SAVE_FORMAT);
    const int failed = save == NULL || xmlSaveDoc(save, document) < 0;
    if (save != NULL && xmlSaveClose(save) < 0) return 1;
    xmlFreeDoc(document);
    if (failed || fflush(out) != 0 || fsync(fileno(out)) != 0 || fclose(out) != 0) return 1;
    return 0;
}
