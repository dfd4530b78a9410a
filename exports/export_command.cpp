#include "exports/export_command.h"

#include "exports/document_export.h"
#include "exports/export_machine.h"
#include "exports/font_export.h"
#include "exports/picture.h"
#include "pc/dos/stream.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"

namespace exports {
namespace {

constexpr const char* USAGE =
    "Usage: qivo export text DOC [OUT]\n"
    "       qivo export html DOC [OUT]\n"
    "       qivo export font LIBRARY OUT [--size N] [--family NAME] [--face NAME]\n"
    "\n"
    "Opens the suite's old files to today's tools. Paths are host paths; no\n"
    "drive or program directory needs setting up.\n"
    "\n"
    "  text  A QIVO document as UTF-8 text: the formatting codes removed, the\n"
    "        lines of a paragraph joined, running headers kept as lines, a page\n"
    "        break as a form feed, table lines as Unicode box drawing. Without\n"
    "        OUT the text goes to standard output.\n"
    "  html  The document as one HTML5 file: paragraphs, running headers, sizes,\n"
    "        faces and decorations as CSS, page breaks as CSS page breaks,\n"
    "        box-drawn tables as real tables (anything else drawn with box\n"
    "        characters as preformatted text), pictures as PNG files beside\n"
    "        OUT (OUT-1.png, ...). Without OUT: DOC's name with .html, in the\n"
    "        current directory.\n"
    "  font  A dot-matrix font library as a BDF 2.1 font, every GB2312 code with\n"
    "        ink as its Unicode character, drawn by the suite's font service\n"
    "        exactly as the library holds it. The family and glyph size come\n"
    "        from the library's name and length as the service tells them;\n"
    "        --size and --family say otherwise (qivo export font --help\n"
    "        lists them), --face picks the face of a library with several.\n"
    "        An outline library (vector HZKSL..., UCDOS curve HZKPS...) becomes\n"
    "        a TrueType font of the service's contours, written by fontTools\n"
    "        (python3-fonttools).\n"
    "\n"
    "Exit status: 0 done, 2 the input cannot be read, 3 the output cannot be\n"
    "written, 125 a wrong command line. An output is written beside its name\n"
    "and renamed over it, so a failed export leaves an old file as it was.\n";

std::string file_stem(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string joined(const std::string& dir, const std::string& name) {
  return dir == "." ? name : dir + "/" + name;
}

int usage_error(pc::HostIo& io, const std::string& why) {
  io.write_err("qivo export: " + why + "\n(qivo export --help tells how to use it)\n");
  return EXPORT_USAGE;
}

struct ReadDocument {
  Document document;
  std::vector<std::string> pictures;  // PNG bytes of each picture, in the order asked
  int status = EXPORT_OK;
};

// Reads the document (and converts the pictures the page names) inside a
// machine of its own.
ReadDocument read_in_machine(const std::string& path, const std::string& program_dir,
                             pc::HostIo& io, std::vector<HtmlImage>* images) {
  ReadDocument result;
  ExportMachine machine({path, program_dir});
  if (!machine.error().empty()) {
    io.write_err("qivo export: " + machine.error() + "\n");
    result.status = EXPORT_INPUT;
    return result;
  }
  const int code = machine.run([&](pc::Process& process) {
    auto stream = pc::Stream::open(process.machine().dos(), ExportMachine::INPUT_NAME, "rb");
    if (!stream || !read_document(*stream, result.document)) return EXPORT_INPUT;
    return EXPORT_OK;
  });
  if (code != EXPORT_OK) {
    io.write_err("qivo export: " + path + ": cannot be read\n");
    result.status = EXPORT_INPUT;
    return result;
  }
  (void)images;
  return result;
}

int export_document(const std::vector<std::string>& args, bool html, pc::HostIo& io,
                    const std::string& program_dir) {
  if (args.size() < 2 || args.size() > 3)
    return usage_error(io, "give a document and at most one output");
  const std::string& input = args[1];
  ReadDocument doc = read_in_machine(input, program_dir, io, nullptr);
  if (doc.status != EXPORT_OK) return doc.status;

  if (!html) {
    const std::string text = document_text(doc.document);
    if (args.size() == 2) {
      io.write_out(text);
      return EXPORT_OK;
    }
    if (std::string e = commit_host_file(args[2], text); !e.empty()) {
      io.write_err("qivo export: " + e + "\n");
      return EXPORT_OUTPUT;
    }
    return EXPORT_OK;
  }

  const std::string out = args.size() == 3 ? args[2] : file_stem(input) + ".html";
  const std::string stem = file_stem(out);
  const HtmlPage page = document_html(doc.document, file_stem(input), stem);
  int status = EXPORT_OK;
  if (!page.images.empty()) {
    ExportMachine machine({input, program_dir});
    machine.run([&](pc::Process& process) {
      for (const HtmlImage& image : page.images) {
        auto stream = pc::Stream::open(process.machine().dos(), image.dos_name, "rb");
        std::optional<std::string> png = stream ? pcx_to_png(*stream) : std::nullopt;
        if (!png) {
          io.write_err("qivo export: picture " + image.dos_name + " cannot be read; left out\n");
          continue;
        }
        if (std::string e = commit_host_file(joined(host_directory_of(out), image.png_name), *png);
            !e.empty()) {
          io.write_err("qivo export: " + e + "\n");
          status = EXPORT_OUTPUT;
        }
      }
      return 0;
    });
  }
  if (std::string e = commit_host_file(out, page.html); !e.empty()) {
    io.write_err("qivo export: " + e + "\n");
    return EXPORT_OUTPUT;
  }
  return status;
}

}  // namespace

int run_export(const std::vector<std::string>& args, pc::HostIo& io,
               const std::string& program_dir) {
  if (args.empty()) return usage_error(io, "say what to export: text, html or font");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    io.write_out(USAGE);
    return EXPORT_OK;
  }
  if (args[0] == "text") return export_document(args, false, io, program_dir);
  if (args[0] == "html") return export_document(args, true, io, program_dir);
  if (args[0] == "font") return export_font(args, io, program_dir);
  return usage_error(io, "no export named '" + args[0] + "' (text, html or font)");
}

}  // namespace exports
