#include "vector/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include "platform/errors.h"

namespace kamiro::vector {

namespace {

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// cairo calls back through C: a failing sink is noted here and raised again afterwards.
struct StreamTarget {
    ByteSink* sink;
    std::exception_ptr failure;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* target = static_cast<StreamTarget*>(closure);
    if (target->failure) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    try {
        target->sink->write({data, length});
    } catch (...) {
        target->failure = std::current_exception();
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

void setColour(cairo_t* cr, PixelColour c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         (c & 0xFF) / 255.0);
}

double units(std::int32_t q) {
    return static_cast<double>(q) / kQuarters;
}

void addOutline(cairo_t* cr, const Outline& o) {
    cairo_move_to(cr, units(o.start.x), units(o.start.y));
    Point at = o.start;
    for (const Piece& p : o.pieces) {
        if (p.curved) {
            // The quadratic piece as the cubic of the same curve.
            const double cx = units(p.control.x);
            const double cy = units(p.control.y);
            const double x0 = units(at.x);
            const double y0 = units(at.y);
            const double x1 = units(p.to.x);
            const double y1 = units(p.to.y);
            cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0),
                           x1 + 2.0 / 3 * (cx - x1), y1 + 2.0 / 3 * (cy - y1), x1, y1);
        } else {
            cairo_line_to(cr, units(p.to.x), units(p.to.y));
        }
        at = p.to;
    }
    cairo_close_path(cr);
}

// The file's dates: SOURCE_DATE_EPOCH where the build sets one, else a fixed date, so that the same
// poster always gives the same bytes.
std::string documentDate() {
    std::time_t when = 0;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && seconds >= 0) {
            when = static_cast<std::time_t>(seconds);
        }
    }
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void check(cairo_status_t status, const StreamTarget& target) {
    if (target.failure) {
        std::rethrow_exception(target.failure);
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error(std::string("Cannot make the PDF file: ") + cairo_status_to_string(status));
    }
}

}  // namespace

void writePdf(PosterTrace& trace, const VectorSettings& settings, ByteSink& sink) {
    const double scale = settings.dpi > 0 ? 72.0 / settings.dpi : 1.0;
    StreamTarget target{&sink, nullptr};
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_pdf_surface_create_for_stream(
        writeToSink, &target, trace.width() * scale, trace.height() * scale));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Kamiro");
    const std::string date = documentDate();
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
    {
        std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        cairo_scale(cr, scale, scale);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        if (settings.underlay && trace.underlayColour()) {
            setColour(cr, *trace.underlayColour());
            cairo_rectangle(cr, 0, 0, trace.width(), trace.height());
            cairo_fill(cr);
        }
        for (const std::size_t layer : trace.layers()) {
            setColour(cr, trace.colours().colour(layer));
            trace.forEachOutline(layer,
                                 [cr](const Outline& outline, bool) { addOutline(cr, outline); });
            cairo_fill(cr);
        }
        check(cairo_status(cr), target);
    }
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), target);
}

}  // namespace kamiro::vector
